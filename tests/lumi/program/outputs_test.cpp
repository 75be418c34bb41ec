// How the built lumi treats files already on disk: outputs whose content
// stays the same keep their time stamps, a failed image keeps its old outputs
// while the others convert, no temporary file stays behind, standard output
// stays empty unless --verbose, and a run on a terminal never waits for a key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "lumi_program.h"
#include "pty_session.h"

namespace lumitest {
namespace {

using namespace std::chrono_literals;

// Long before any run of the test, so a rewrite shows whatever the file
// system's time stamp resolution.
constexpr time_t kLongAgo = 1000000000;  // September 2001

void SetLongAgo(const std::string& path) {
    const utimbuf times{kLongAgo, kLongAgo};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

time_t ModifiedAt(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return st.st_mtime;
}

std::string Picture(std::uint8_t corner) {
    std::vector<std::uint8_t> indices(64, 1);
    indices[0] = corner;
    return Bmp8(8, 8, {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}}, indices);
}

TEST(UnchangedOutputs, KeepTheirTimeStamps) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", Picture(0));
    ASSERT_EQ(Lumi({"--depfile", "pic.d", "pic.bmp"}, dir.path()).exitStatus, 0);
    const std::string header = ReadFileBytes(dir / "pic.h");
    const std::string source = ReadFileBytes(dir / "pic.c");
    for (const char* name : {"pic.h", "pic.c", "pic.d"}) SetLongAgo(dir / name);

    // Touching the image rewrites nothing.
    const ProgramResult again = Lumi({"--depfile", "pic.d", "-v", "pic.bmp"}, dir.path());
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(again.out,
              "lumi: kept pic.h (unchanged)\nlumi: kept pic.c (unchanged)\n"
              "lumi: kept pic.d (unchanged)\n");
    for (const char* name : {"pic.h", "pic.c", "pic.d"})
        EXPECT_EQ(ModifiedAt(dir / name), kLongAgo) << name;

    // One pixel changed: the data is rewritten, the header (same size,
    // same symbols) and the dependency file are not.
    WriteFileBytes(dir / "pic.bmp", Picture(2));
    const ProgramResult changed = Lumi({"--depfile", "pic.d", "-v", "pic.bmp"}, dir.path());
    ASSERT_EQ(changed.exitStatus, 0) << changed.err;
    EXPECT_EQ(changed.out,
              "lumi: kept pic.h (unchanged)\nlumi: wrote pic.c\nlumi: kept pic.d (unchanged)\n");
    EXPECT_EQ(ModifiedAt(dir / "pic.h"), kLongAgo);
    EXPECT_EQ(ModifiedAt(dir / "pic.d"), kLongAgo);
    EXPECT_NE(ModifiedAt(dir / "pic.c"), kLongAgo);
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), header);
    EXPECT_NE(ReadFileBytes(dir / "pic.c"), source);
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"pic.bmp", "pic.c", "pic.d", "pic.h"}));
}

// A failed image keeps its old outputs, content and time stamps; the images
// beside it in the same run still convert.
TEST(FailedImage, KeepsItsOldOutputsWhileOthersConvert) {
    ScratchDir dir;
    WriteFileBytes(dir / "a.bmp", Picture(0));
    WriteFileBytes(dir / "b.bmp", Picture(0));
    WriteFileBytes(dir / "c.bmp", Picture(0));
    ASSERT_EQ(Lumi({"a.bmp", "b.bmp", "c.bmp"}, dir.path()).exitStatus, 0);
    const std::string oldSource = ReadFileBytes(dir / "b.c");
    for (const char* name : {"a.h", "a.c", "b.h", "b.c", "c.h", "c.c"}) SetLongAgo(dir / name);

    WriteFileBytes(dir / "a.bmp", Picture(2));
    WriteFileBytes(dir / "b.bmp", Picture(2).substr(0, 70));  // cut short
    WriteFileBytes(dir / "c.bmp", Picture(2));
    const ProgramResult r = Lumi({"a.bmp", "b.bmp", "c.bmp"}, dir.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("lumi: b.bmp: ", 0), 0u) << r.err;
    EXPECT_EQ(ReadFileBytes(dir / "b.c"), oldSource);
    for (const char* name : {"b.h", "b.c"}) EXPECT_EQ(ModifiedAt(dir / name), kLongAgo) << name;
    // The first word holds the corner pixel: index 2 now, 0 before.
    EXPECT_NE(oldSource.find("= {\n    0x01010100,"), std::string::npos) << oldSource;
    for (const char* name : {"a.c", "c.c"}) {
        EXPECT_NE(ReadFileBytes(dir / name).find("= {\n    0x01010102,"), std::string::npos)
            << name << " converted";
        EXPECT_NE(ModifiedAt(dir / name), kLongAgo) << name;
    }
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"a.bmp", "a.c", "a.h", "b.bmp", "b.c", "b.h", "c.bmp",
                                        "c.c", "c.h"}));
}

// An output that cannot be replaced fails the image before any of its
// outputs changes: the header stays old although it could be written.
TEST(FailedImage, AnOutputInTheWayKeepsAllItsOutputs) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", Picture(0));
    ASSERT_EQ(Lumi({"pic.bmp"}, dir.path()).exitStatus, 0);
    const std::string oldHeader = ReadFileBytes(dir / "pic.h");
    std::filesystem::remove(dir / "pic.c");
    std::filesystem::create_directories(dir / "pic.c/inside");
    WriteFileBytes(dir / "pic.bmp", Bmp8(16, 8, {{0, 0, 0}}, std::vector<std::uint8_t>(128, 0)));
    const ProgramResult r = Lumi({"pic.bmp"}, dir.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "lumi: pic.c: cannot replace: Is a directory\n");
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), oldHeader);
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"pic.bmp", "pic.c", "pic.h"}));
}

TEST(StandardOutput, EmptyWithoutVerboseEvenWithWarnings) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", Bmp24(2, 1, {{255, 0, 0}, {250, 2, 1}}));
    const ProgramResult quiet = Lumi({"pic.bmp"}, dir.path());
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_NE(quiet.err.find(": warning: "), std::string::npos) << "the warning goes to stderr";

    // The asm format's header is the C format's: kept.
    const ProgramResult verbose = Lumi({"--verbose", "-q", "-f", "asm", "pic.bmp"}, dir.path());
    EXPECT_EQ(verbose.exitStatus, 0);
    EXPECT_EQ(verbose.out, "lumi: kept pic.h (unchanged)\nlumi: wrote pic.s\n");
    EXPECT_EQ(verbose.err, "");
}

TEST(StandardOutput, HelpAndVersionGoThere) {
    ScratchDir dir;
    const ProgramResult help = Lumi({"--help"}, dir.path());
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.out.rfind("Usage: lumi [OPTION]... IMAGE...\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const ProgramResult version = Lumi({"--version", "ignored.png"}, dir.path());
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_NE(version.out.find("1.1.0"), std::string::npos) << version.out;
    EXPECT_EQ(version.err, "");
    EXPECT_TRUE(testsupport::DirectoryEntries(dir.path()).empty());
}

// On a terminal, as a user at a shell starts it: every kind of end comes
// without waiting for a key, and nothing typed is read.
struct TerminalCase {
    const char* name;
    std::vector<std::string> args;
    int status;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

class OnATerminal : public testing::TestWithParam<TerminalCase> {};

TEST_P(OnATerminal, EndsByItself) {
    const TerminalCase& c = GetParam();
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", Picture(0));
    testsupport::PtyOptions options;
    options.workDir = dir.path();
    testsupport::PtySession session(testsupport::BuiltProgram("lumi"), c.args, options);
    EXPECT_EQ(session.WaitForExit(5s), c.status) << session.Output();
    EXPECT_EQ(session.UnreadInput(), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, OnATerminal,
                         testing::Values(TerminalCase{"converted", {"pic.bmp"}, 0},
                                         TerminalCase{"converted_verbose", {"-v", "pic.bmp"}, 0},
                                         TerminalCase{"failed", {"missing.bmp"}, 1},
                                         TerminalCase{"usage", {"--bpp", "3", "pic.bmp"}, 2},
                                         TerminalCase{"no_arguments", {}, 2},
                                         TerminalCase{"help", {"--help"}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys typed while lumi runs stay for the shell.
TEST(OnATerminal, LeavesTypedKeysUnread) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", Picture(0));
    testsupport::PtyOptions options;
    options.workDir = dir.path();
    testsupport::PtySession session(testsupport::BuiltProgram("lumi"), {"nothing.bmp"}, options);
    session.Type("y\n");
    EXPECT_EQ(session.WaitForExit(5s), 1);
    EXPECT_EQ(session.UnreadInput(), "y\n");
}

}  // namespace
}  // namespace lumitest
