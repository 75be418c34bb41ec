// The outputs of one image (or one shared set) change together: the built
// lumi run under strace, which sends a signal or makes a call fail at an
// exact step of the commit, so every moment between the first sync and the
// last clean-up is hit on purpose, not by chance. Also: runs with more new
// files than any fixed table held, inputs that are no regular file, and a
// standard output that takes no bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lumi_program.h"

namespace lumitest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kStrace = "/usr/bin/strace";

// A small palette picture; `seed` changes its pixels.
std::string Picture(unsigned seed) {
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < 16; ++i)
        palette.push_back({static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(i * 5),
                           static_cast<std::uint8_t>(255 - i * 16)});
    std::vector<std::uint8_t> indices(16 * 16);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>((i * seed + i / 16) % 16);
    return Bmp8(16, 16, palette, indices);
}

// lumi with `args` under strace with `straceOptions` (each an -e argument),
// in `dir`.
ProgramResult LumiUnderStrace(const std::vector<std::string>& straceOptions,
                              const std::vector<std::string>& args, const std::string& dir) {
    // LeakSanitizer, in a sanitizer build, cannot run under a tracer.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> all = {
        "-o", "/dev/null", "-E",
        "ASAN_OPTIONS=" + std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0"};
    for (const std::string& option : straceOptions) {
        all.push_back("-e");
        all.push_back(option);
    }
    all.push_back(testsupport::BuiltProgram("lumi"));
    all.insert(all.end(), args.begin(), args.end());
    testsupport::ProgramRun run;
    run.program = kStrace;
    run.args = all;
    run.workDir = dir;
    run.timeout = 10s;
    return testsupport::RunProgram(run);
}

std::vector<std::string> NewFilesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& name : testsupport::DirectoryEntries(dir))
        if (name.find(".lumi-") != std::string::npos) found.push_back(name);
    return found;
}

// A directory where `lumi pic.bmp` has made pic.h and pic.c, and where
// `lumi --tiles pic.bmp` would change both: the new header declares picTiles,
// which only the new source defines, so a mixed pair no longer links.
class OutputSet : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(access(kStrace, X_OK), 0) << "strace is needed (tools/test.sh installs it)";
        WriteFileBytes(dir_ / "pic.bmp", Picture(7));
        ASSERT_EQ(Lumi({"--tiles", "pic.bmp"}, dir_.path()).exitStatus, 0);
        newHeader_ = ReadFileBytes(dir_ / "pic.h");
        newSource_ = ReadFileBytes(dir_ / "pic.c");
        Reset();
        oldHeader_ = ReadFileBytes(dir_ / "pic.h");
        oldSource_ = ReadFileBytes(dir_ / "pic.c");
        ASSERT_NE(oldHeader_, newHeader_);
        ASSERT_NE(oldSource_, newSource_);
    }
    void Reset() {
        for (const std::string& name : NewFilesIn(dir_.path())) std::remove((dir_ / name).c_str());
        ASSERT_EQ(Lumi({"pic.bmp"}, dir_.path()).exitStatus, 0);
    }
    // "old", "new" or what else the pair of outputs holds.
    std::string Outputs() const {
        const std::string header = ReadFileBytes(dir_ / "pic.h");
        const std::string source = ReadFileBytes(dir_ / "pic.c");
        if (header == oldHeader_ && source == oldSource_) return "old";
        if (header == newHeader_ && source == newSource_) return "new";
        return std::string("mixed: header ") + (header == newHeader_ ? "new" : "old") +
               ", source " + (source == newSource_ ? "new" : "old");
    }

    ScratchDir dir_;
    std::string oldHeader_, oldSource_, newHeader_, newSource_;
};

// The signal comes as the Nth call of one kind is made, for every N the
// commit makes: syncing the new files (before any rename: all old), making
// the old header's second link, the renames themselves (held back: all new),
// removing that link and syncing the directory (after: all new).
TEST_F(OutputSet, ASignalAtAnyStepOfTheCommitLeavesAllOldOrAllNew) {
    struct Step {
        const char* call;
        std::vector<std::string> outcomes;  // for the 1st, 2nd ... such call
    };
    const std::vector<Step> steps = {
        {"fsync", {"old", "old", "new"}},
        {"link", {"old"}},
        {"rename", {"new", "new"}},
        {"unlink", {"new"}},
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Step& step : steps) {
            for (std::size_t n = 1; n <= step.outcomes.size() + 1; ++n) {
                SCOPED_TRACE(std::string(strsignal(signal)) + " at " + step.call + " number " +
                             std::to_string(n));
                Reset();
                const ProgramResult r = LumiUnderStrace(
                    {std::string("trace=") + step.call, std::string("inject=") + step.call +
                                                            ":signal=" + std::to_string(signal) +
                                                            ":when=" + std::to_string(n)},
                    {"--tiles", "pic.bmp"}, dir_.path());
                if (n > step.outcomes.size()) {
                    // There is no such call: the run ends normally.
                    EXPECT_EQ(r.exitStatus, 0) << r.err;
                    EXPECT_EQ(Outputs(), "new");
                } else {
                    EXPECT_EQ(r.signal, signal) << "status " << r.exitStatus << ": " << r.err;
                    EXPECT_EQ(Outputs(), step.outcomes[n - 1]);
                }
                EXPECT_EQ(NewFilesIn(dir_.path()), std::vector<std::string>{});
            }
        }
    }
}

// A call of the commit fails: the image fails with every output as it was,
// also where the file system makes no links and the old header is moved
// aside instead, and for a shared set.
struct FailureCase {
    const char* name;
    std::vector<std::string> injected;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedCommit : public OutputSet, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedCommit, LeavesEveryOldOutput) {
    const FailureCase& c = GetParam();
    std::vector<std::string> options = {"trace=link,rename,renameat2"};
    options.insert(options.end(), c.injected.begin(), c.injected.end());
    WriteFileBytes(dir_ / "two.bmp", Picture(11));
    const std::vector<std::string> before = testsupport::DirectoryEntries(dir_.path());
    const ProgramResult r = LumiUnderStrace(options, c.args, dir_.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Outputs(), "old");
    EXPECT_EQ(testsupport::DirectoryEntries(dir_.path()), before);
    // Without the failure, the same run would have changed them.
    EXPECT_EQ(Lumi(c.args, dir_.path()).exitStatus, 0);
    EXPECT_NE(Outputs(), "old");
}

const std::string kBusyHeader =
    "lumi: pic.h: cannot put the new file in its place: Device or resource busy\n";
const std::string kBusySource =
    "lumi: pic.c: cannot put the new file in its place: Device or resource busy\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCommit,
    ::testing::Values(FailureCase{"first_rename",
                                  {"inject=rename:error=EBUSY:when=1"},
                                  {"--tiles", "pic.bmp"},
                                  kBusyHeader},
                      // The header is in place by then and is put back.
                      FailureCase{"second_rename",
                                  {"inject=rename:error=EBUSY:when=2"},
                                  {"--tiles", "pic.bmp"},
                                  kBusySource},
                      FailureCase{"second_rename_without_links",
                                  {"inject=link:error=EPERM", "inject=rename:error=EBUSY:when=2"},
                                  {"--tiles", "pic.bmp"},
                                  kBusySource},
                      FailureCase{"moving_the_old_file_aside",
                                  {"inject=link:error=EPERM", "inject=renameat2:error=EBUSY"},
                                  {"--tiles", "pic.bmp"},
                                  kBusyHeader},
                      FailureCase{"second_rename_of_a_shared_set",
                                  {"inject=rename:error=EBUSY:when=2"},
                                  {"--shared", "pic", "pic.bmp", "two.bmp"},
                                  kBusySource}),
    [](const auto& info) { return std::string(info.param.name); });

// A shared set of 40 images in bin form has more new files pending at once
// than the 32 a fixed table held: a signal as the first of them is synced
// removes every one.
TEST_F(OutputSet, ASignalRemovesEveryPendingNewFileHoweverMany) {
    ScratchDir dir;
    std::vector<std::string> args = {"--shared", "all", "-f", "bin"};
    for (int i = 0; i < 40; ++i) {
        const std::string image = "i" + std::to_string(i) + ".bmp";
        WriteFileBytes(dir / image, Picture(static_cast<unsigned>(i) + 1));
        args.push_back(image);
    }
    const std::vector<std::string> images = testsupport::DirectoryEntries(dir.path());
    const ProgramResult r =
        LumiUnderStrace({"trace=fsync", "inject=fsync:signal=SIGINT:when=1"}, args, dir.path());
    EXPECT_EQ(r.signal, SIGINT) << "status " << r.exitStatus << ": " << r.err;
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()), images);
    // Without the signal, the run makes that many files.
    ASSERT_EQ(Lumi(args, dir.path()).exitStatus, 0);
    EXPECT_GT(testsupport::DirectoryEntries(dir.path()).size() - images.size(), 40u);
}

// Only regular files are read: a pipe would block the run for ever, and a
// device like /dev/zero would be read until memory runs out.
struct UnreadableCase {
    const char* name;
    const char* fifo;  // made in the directory, beside pic.bmp
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
    *os << c.name;
}

class NoRegularFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(NoRegularFile, IsRefusedAtOnce) {
    const UnreadableCase& c = GetParam();
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", Picture(3));
    if (*c.fifo) {
        ASSERT_EQ(mkfifo((dir / c.fifo).c_str(), 0600), 0);
    }
    testsupport::ProgramRun run;
    run.program = testsupport::BuiltProgram("lumi");
    run.args = c.args;
    run.workDir = dir.path();
    run.timeout = 3s;
    const ProgramResult r = testsupport::RunProgram(run);
    EXPECT_FALSE(r.timedOut) << "lumi waited on the input";
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(testsupport::FileExists(dir / "pic.h"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoRegularFile,
    ::testing::Values(
        UnreadableCase{"pipe_as_image",
                       "pipe.bmp",
                       {"pipe.bmp"},
                       "lumi: pipe.bmp: cannot read: it is a pipe, not a regular file\n"},
        UnreadableCase{"pipe_as_option_file",
                       "pic.lumi",
                       {"pic.bmp"},
                       "lumi: pic.lumi: cannot read: it is a pipe, not a regular file\n"},
        UnreadableCase{"endless_device_as_image",
                       "",
                       {"/dev/zero"},
                       "lumi: /dev/zero: cannot read: it is a device, not a regular file\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard output that takes no byte (/dev/full): the run says so and fails,
// where it used to end with status 0 and the text lost; the outputs of a
// --verbose run are made all the same.
TEST(StandardOutputErrors, AFailedWriteIsReportedWithStatus1) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"--version"}, {"-v", "pic.bmp"}}) {
        SCOPED_TRACE(args.front());
        ScratchDir dir, log;
        WriteFileBytes(dir / "pic.bmp", Picture(5));
        const std::string errPath = log / "err.txt";
        const pid_t pid = testsupport::StartDetached("lumi", args, dir.path(), [&] {
            const int full = open("/dev/full", O_WRONLY);
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(full, 1);
            dup2(err, 2);
            close(full);
            close(err);
        });
        int status = 0;
        ASSERT_TRUE(testsupport::WaitForDetached(pid, 20s, status));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_EQ(ReadFileBytes(errPath),
                  "lumi: cannot write to standard output: No space left on device\n");
        EXPECT_EQ(testsupport::FileExists(dir / "pic.h"), args.back() == "pic.bmp");
    }
}

}  // namespace
}  // namespace lumitest
