// Runs the built converters on real files in a scratch directory, detached
// from any terminal the way a build script runs them. With LUMI_PROGRAM_RUNNER
// set (wine) the same table runs against the .exe files of a Windows build:
// headers byte for byte, the console text apart from CR LF, the same statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pcx_encode.h"
#include "run_program.h"

namespace {

using testsupport::BuiltProgram;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::RunBuiltProgram;
using testsupport::RunProgram;
using testsupport::RunsWindowsPrograms;
using testsupport::ScratchDir;
using testsupport::WithLfLineEnds;
using testsupport::WriteFileBytes;

const std::string kSample = ReadFileBytes(std::string(LUMI_SAMPLE_DIR) + "/ship.pcx");
const std::string kGoldenRows = ReadFileBytes(std::string(LUMI_SOURCE_DIR) + "/golden/ship.h");
const std::string kGoldenTiles =
    ReadFileBytes(std::string(LUMI_SOURCE_DIR) + "/golden/ship_tiles.h");
const std::string kSampleSizes =
    "height                 32\nwidth                  64\nbits_per_pixel          8\n";
const std::string kUsage = "Usage:\nLUMICAST  filename [outputfile]";
const std::string kKeep = "an existing file that must survive";

// A golden header with its stem replaced, for runs that write under another
// name; the box comment's padding does not depend on the stem.
std::string WithStem(const std::string& golden, const std::string& from, const std::string& to) {
    std::string out = golden;
    for (std::size_t at = out.find(from); at != std::string::npos;
         at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    return out;
}

struct GoldenCase {
    const char* name;
    const char* program;
    std::map<std::string, std::string> filesBefore;  // "dir/" entries are directories
    std::vector<std::string> args;
    std::string expectedOut;
    std::string expectedErr;
    std::map<std::string, std::optional<std::string>> filesAfter;  // nullopt: must not exist
    int exitStatus;
    // Why the case cannot run against a Windows build, or null.
    const char* notOnWindows = nullptr;
    // Where a Windows build rightly differs: what it prints on standard error
    // and leaves behind instead (empty: as above).
    std::optional<std::string> windowsExpectedErr = std::nullopt;
    std::map<std::string, std::optional<std::string>> windowsFilesAfter = {};
};

// The Windows console's line break is CR LF, redirected output included.
bool EveryLineEndIsCrLf(const std::string& text) {
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        if (i == 0 || text[i - 1] != '\r' || (i >= 2 && text[i - 2] == '\r')) return false;
    return true;
}

// The program's own texts on standard error, the same on every platform.
bool IsOwnText(const std::string& diagnostics) {
    const std::string control = "the header name holds a control character\n";
    return diagnostics.find(": warning: ") != std::string::npos ||
           (diagnostics.size() >= control.size() &&
            diagnostics.compare(diagnostics.size() - control.size(), control.size(), control) == 0);
}

// The diagnostic line "program: path: cause". A Windows program names the
// system's own cause, whose text differs from the POSIX one.
void ExpectDiagnostics(const std::string& actual, const std::string& expected) {
    if (!RunsWindowsPrograms() || expected.empty() || IsOwnText(expected)) {
        EXPECT_EQ(actual, expected);
        return;
    }
    const std::string programAndPath = expected.substr(0, expected.rfind(": ") + 2);
    EXPECT_EQ(actual.rfind(programAndPath, 0), 0u) << actual;
    EXPECT_GT(actual.size(), programAndPath.size() + 1) << "no cause: " << actual;
    EXPECT_EQ(actual.find('\n'), actual.size() - 1) << "one line: " << actual;
}

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, RunsAsExpected) {
    const GoldenCase& c = GetParam();
    if (RunsWindowsPrograms() && c.notOnWindows) GTEST_SKIP() << c.notOnWindows;
    ScratchDir dir;
    for (const auto& [name, bytes] : c.filesBefore) {
        if (name.back() == '/')
            mkdir((dir / name).c_str(), 0755);
        else
            WriteFileBytes(dir / name, bytes);
    }
    auto result = RunBuiltProgram(c.program, c.args, dir.path(), "stdin is ignored");
    EXPECT_FALSE(result.timedOut);
    if (RunsWindowsPrograms()) {
        EXPECT_TRUE(EveryLineEndIsCrLf(result.out)) << result.out;
        EXPECT_EQ(WithLfLineEnds(result.out), c.expectedOut);
        ExpectDiagnostics(WithLfLineEnds(result.err), c.windowsExpectedErr.value_or(c.expectedErr));
    } else {
        EXPECT_EQ(result.out, c.expectedOut);
        EXPECT_EQ(result.err, c.expectedErr);
    }
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    const auto& filesAfter =
        RunsWindowsPrograms() && !c.windowsFilesAfter.empty() ? c.windowsFilesAfter : c.filesAfter;
    for (const auto& [name, bytes] : filesAfter) {
        if (!bytes) {
            EXPECT_FALSE(FileExists(dir / name)) << name;
        } else {
            ASSERT_TRUE(FileExists(dir / name)) << name;
            EXPECT_TRUE(ReadFileBytes(dir / name) == *bytes) << name << " differs";
        }
    }
}

const std::string kNoMarker = pcxtools::PcxHeader(1, 0) + "\x01\x02" + std::string(769, '\0');

// The sample with header bytes changed that the reader does not use.
std::string SampleWith(std::size_t offset, char value) {
    std::string file = kSample;
    file[offset] = value;
    return file;
}

std::string TwelveByEight() {
    pcxtools::Picture picture;
    picture.width = 12;
    picture.height = 8;
    picture.pixels.assign(96, 3);
    return pcxtools::EncodePcx(picture);
}

std::string Help(const std::string& program, const std::string& order) {
    return "Usage: " + program + " IMAGE.pcx [OUTPUT.h]\nTurns a 256-colour PCX image into a C " +
           "header of its pixel words, " + order + ", and its palette in 15-bit colour.\n" +
           "  --help     print this text\n  --version  print the version\nThe manual: man " +
           program + "\n";
}

std::string NotIdentifiers(const std::string& path, const std::string& stem) {
    return "lumicast: warning: " + path + " gives the names " + stem + "_WIDTH, " + stem +
           "_HEIGHT, " + stem + "Data, " + stem + "Palette, which are not valid C identifiers\n";
}

std::string Warning(const std::string& program, const std::string& text) {
    return program + ": warning: odd.pcx: " + text + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Converters, Golden,
    ::testing::Values(
        GoldenCase{"default_output_name",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx"},
                   kSampleSizes,
                   "",
                   {{"ship.h", kGoldenRows}},
                   0},
        GoldenCase{"tiles_to_given_path",
                   "lumitile",
                   {{"ship.pcx", kSample}, {"gfx/", ""}},
                   {"ship.pcx", "gfx/tiles.h"},
                   "wtf?" + kSampleSizes,
                   "",
                   {{"gfx/tiles.h", kGoldenTiles}, {"ship.h", std::nullopt}},
                   0},
        GoldenCase{"output_path_used_unchanged",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "out.txt"},
                   "wtf?" + kSampleSizes,
                   "",
                   {{"out.txt", WithStem(kGoldenRows, "hip", "ut")}, {"out.txt.h", std::nullopt}},
                   0},
        GoldenCase{"output_replaces_the_image",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "ship.pcx"},
                   "wtf?" + kSampleSizes,
                   "",
                   {{"ship.pcx", kGoldenRows}},
                   0},
        GoldenCase{"existing_header_is_replaced",
                   "lumicast",
                   {{"ship.pcx", kSample}, {"ship.h", kKeep + kKeep + kKeep}},
                   {"ship.pcx"},
                   kSampleSizes,
                   "",
                   {{"ship.h", kGoldenRows}},
                   0},
        GoldenCase{"directory_dots_do_not_cut_the_name",
                   "lumicast",
                   {{"my.art/", ""}, {"my.art/ship.pcx", kSample}},
                   {"my.art/ship.pcx"},
                   kSampleSizes,
                   "",
                   {{"my.art/ship.h", WithStem(kGoldenRows, "hip", "ship")}},
                   0},
        GoldenCase{"star_is_not_expanded",
                   "lumicast",
                   {{"*.pcx", kSample}, {"a.pcx", kSample}},
                   {"*.pcx"},
                   kSampleSizes,
                   "lumicast: warning: *.h gives the names _WIDTH, _HEIGHT, Data, Palette, which "
                   "are not valid C identifiers\n",
                   {{"*.h", WithStem(kGoldenRows, "hip", "")}, {"a.h", std::nullopt}},
                   0,
                   "Windows allows no * in a file name; the raw command line tests show that *.pcx "
                   "stays unexpanded"},
        GoldenCase{"blank_in_the_path",
                   "lumicast",
                   {{"my ship.pcx", kSample}},
                   {"my ship.pcx"},
                   kSampleSizes,
                   "lumicast: warning: my ship.h gives the names y ship_WIDTH, y ship_HEIGHT, "
                   "y shipData, y shipPalette, which are not valid C identifiers\n",
                   {{"my ship.h", WithStem(kGoldenRows, "hip", "y ship")}},
                   0},
        GoldenCase{"usage_without_arguments", "lumicast", {}, {}, kUsage, "", {}, 2},
        GoldenCase{"usage_names_lumicast_in_lumitile",
                   "lumitile",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "a.h", "b.h"},
                   kUsage,
                   "",
                   {{"a.h", std::nullopt}, {"b.h", std::nullopt}, {"ship.h", std::nullopt}},
                   2},
        GoldenCase{"missing_image",
                   "lumicast",
                   {{"nope.h", kKeep}},
                   {"nope.pcx"},
                   "stringstringfailed to open pcx file",
                   "lumicast: nope.pcx: No such file or directory\n",
                   {{"nope.h", kKeep}},
                   1},
        GoldenCase{
            "missing_palette_marker",
            "lumitile",
            {{"bad.pcx", kNoMarker}, {"out.h", kKeep}},
            {"bad.pcx", "out.h"},
            "wtf?height                  1\nwidth                   2\nbits_per_pixel          "
            "8\nstringfailed to open pcx file",
            "",
            {{"out.h", kKeep}},
            1},
        GoldenCase{"output_directory_missing",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "none/out.h"},
                   "wtf?" + kSampleSizes,
                   "lumicast: none/out.h: No such file or directory\n",
                   {{"none", std::nullopt}},
                   1},
        GoldenCase{"output_is_a_directory",
                   "lumitile",
                   {{"ship.pcx", kSample}, {"gfx/", ""}},
                   {"ship.pcx", "gfx"},
                   "wtf?" + kSampleSizes,
                   "lumitile: gfx: Is a directory\n",
                   {},
                   1},
        GoldenCase{"output_device_full",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "/dev/full"},
                   "wtf?" + kSampleSizes,
                   "lumicast: /dev/full: No space left on device\n",
                   {},
                   1,
                   "/dev/full is a Linux device"},
        GoldenCase{"help",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"--help"},
                   Help("lumicast", "row by row"),
                   "",
                   {{"ship.h", std::nullopt}, {"--help", std::nullopt}},
                   0},
        GoldenCase{"help_names_lumitile",
                   "lumitile",
                   {},
                   {"--help"},
                   Help("lumitile", "in 8x8 tile order"),
                   "",
                   {},
                   0},
        GoldenCase{
            "version", "lumicast", {}, {"--version"}, "lumicast " LUMI_VERSION "\n", "", {}, 0},
        GoldenCase{"version_names_lumitile",
                   "lumitile",
                   {},
                   {"--version"},
                   "lumitile " LUMI_VERSION "\n",
                   "",
                   {},
                   0},
        GoldenCase{"help_only_as_the_only_argument",
                   "lumicast",
                   {{"out.h", kKeep}},
                   {"--help", "out.h"},
                   "wtf?stringstringfailed to open pcx file",
                   "lumicast: --help: No such file or directory\n",
                   {{"out.h", kKeep}},
                   1},
        GoldenCase{"line_feed_in_the_output_name",
                   "lumicast",
                   {{"ship.pcx", kSample}, {"gfx/", ""}},
                   {"ship.pcx", "gfx/a\nb.h"},
                   "wtf?",
                   "lumicast: gfx/a\nb.h: the header name holds a control character\n",
                   {{"gfx/a\nb.h", std::nullopt}},
                   1},
        GoldenCase{"line_feed_in_the_default_name",
                   "lumitile",
                   {{"s\nhip.pcx", kSample}, {"s\nhip.h", kKeep}},
                   {"s\nhip.pcx"},
                   "",
                   "lumitile: s\nhip.h: the header name holds a control character\n",
                   {{"s\nhip.h", kKeep}},
                   1},
        GoldenCase{"delete_in_the_output_name",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "./a\x7f.h"},
                   "wtf?",
                   "lumicast: ./a\x7f.h: the header name holds a control character\n",
                   {{"a\x7f.h", std::nullopt}},
                   1},
        GoldenCase{"dash_in_the_name",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "./my-ship.h"},
                   "wtf?" + kSampleSizes,
                   NotIdentifiers("./my-ship.h", "my-ship"),
                   {{"my-ship.h", WithStem(kGoldenRows, "hip", "my-ship")}},
                   0},
        GoldenCase{"leading_digit_in_the_name",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "./2ship.h"},
                   "wtf?" + kSampleSizes,
                   NotIdentifiers("./2ship.h", "2ship"),
                   {{"2ship.h", WithStem(kGoldenRows, "hip", "2ship")}},
                   0},
        GoldenCase{"byte_over_127_in_the_name",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "./\xc3\xa9.h"},
                   "wtf?" + kSampleSizes,
                   NotIdentifiers("./\xc3\xa9.h", "\xc3\xa9"),
                   {{"\xc3\xa9.h", WithStem(kGoldenRows, "hip", "\xc3\xa9")}},
                   0,
                   nullptr,
                   // A Windows program gets its command line in the ANSI code
                   // page, 1252 in wine's default locale, where the name's one
                   // character is the one byte 0xE9.
                   NotIdentifiers("./\xe9.h", "\xe9"),
                   {{"\xc3\xa9.h", WithStem(kGoldenRows, "hip", "\xe9")}}},
        GoldenCase{"empty_name",
                   "lumicast",
                   {{"ship.pcx", kSample}},
                   {"ship.pcx", "p.h"},
                   "wtf?" + kSampleSizes,
                   NotIdentifiers("p.h", ""),
                   {{"p.h", WithStem(kGoldenRows, "hip", "")}},
                   0},
        GoldenCase{"warning_not_a_pcx_file",
                   "lumicast",
                   {{"odd.pcx", SampleWith(0, 0)}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?" + kSampleSizes,
                   Warning("lumicast", "not a PCX file (the first byte is not 10)"),
                   {{"gfx.h", WithStem(kGoldenRows, "hip", "fx")}},
                   0},
        GoldenCase{"warning_not_run_length_coded",
                   "lumicast",
                   {{"odd.pcx", SampleWith(2, 0)}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?" + kSampleSizes,
                   Warning("lumicast", "not run-length coded (the encoding byte is not 1)"),
                   {{"gfx.h", WithStem(kGoldenRows, "hip", "fx")}},
                   0},
        GoldenCase{"warning_three_planes",
                   "lumicast",
                   {{"odd.pcx", SampleWith(65, 3)}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?" + kSampleSizes,
                   Warning("lumicast", "not 8 bits per pixel in one plane"),
                   {{"gfx.h", WithStem(kGoldenRows, "hip", "fx")}},
                   0},
        GoldenCase{"warning_four_bits_per_pixel",
                   "lumicast",
                   {{"odd.pcx", SampleWith(3, 4)}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?height                 32\nwidth                  64\nbits_per_pixel     "
                   "     4\n",
                   Warning("lumicast", "not 8 bits per pixel in one plane"),
                   {{"gfx.h", WithStem(kGoldenRows, "hip", "fx")}},
                   0},
        GoldenCase{"warning_image_offset",
                   "lumitile",
                   {{"odd.pcx", SampleWith(4, 5)}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?" + kSampleSizes,
                   Warning("lumitile", "Xmin or Ymin is not 0; the image offset is ignored"),
                   {{"gfx.h", WithStem(kGoldenTiles, "tiles", "fx")}},
                   0},
        GoldenCase{"warning_bytes_per_line",
                   "lumicast",
                   {{"odd.pcx", SampleWith(66, 66)}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?" + kSampleSizes,
                   Warning("lumicast",
                           "the bytes per line (66) differ from the width (64), so each stored "
                           "line holds bytes that are read as pixels and the rows shift"),
                   {{"gfx.h", WithStem(kGoldenRows, "hip", "fx")}},
                   0},
        GoldenCase{"warning_shorter_than_the_header_alone",
                   "lumicast",
                   {{"odd.pcx", SampleWith(0, 0).substr(0, 100)}, {"odd.h", kKeep}},
                   {"odd.pcx"},
                   kSampleSizes + "stringfailed to open pcx file",
                   Warning("lumicast", "shorter than the 128-byte PCX header"),
                   {{"odd.h", kKeep}},
                   1},
        GoldenCase{"warning_no_whole_tiles",
                   "lumitile",
                   {{"odd.pcx", TwelveByEight()}},
                   {"odd.pcx", "./odd.h"},
                   "wtf?height                  8\nwidth                  12\nbits_per_pixel     "
                   "     8\n",
                   Warning("lumitile",
                           "the width or height is not a multiple of 8; pixels outside whole "
                           "tiles are left out"),
                   {},
                   0},
        GoldenCase{"whole_tiles_no_warning_in_lumicast",
                   "lumicast",
                   {{"odd.pcx", TwelveByEight()}},
                   {"odd.pcx", "./odd.h"},
                   "wtf?height                  8\nwidth                  12\nbits_per_pixel     "
                   "     8\n",
                   "",
                   {},
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(TileStep, WithoutMemoryForTilesTheDataArrayIsEmpty) {
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    if (RunsWindowsPrograms()) GTEST_SKIP() << "the address space limit is set with ulimit (POSIX)";
    // 8192 x 8192 pixels need 64 MiB; an address space of 64 MiB plus 40 MiB
    // holds the program and its pixels but not a second 64 MiB for the tiles.
    ScratchDir dir;
    mkdir((dir / "gfx").c_str(), 0755);
    const int side = 8192;
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>(side) * side, 0);
    std::array<std::uint8_t, 768> palette{};
    palette[0] = 255;
    WriteFileBytes(dir / "big.pcx", pcxtools::PcxHeader(side - 1, side - 1) +
                                        pcxtools::RleEncode(zeros) +
                                        pcxtools::PaletteBlock(palette));
    auto result = RunProgram("/bin/sh",
                             {"-c", "ulimit -v " + std::to_string((64 + 40) * 1024) + " && exec '" +
                                        BuiltProgram("lumitile") + "' big.pcx gfx/big.h"},
                             dir.path());
    // The header is still written, its data array empty.
    EXPECT_EQ(result.out,
              "wtf?height               8192\nwidth                8192\n"
              "bits_per_pixel          8\nafu");
    EXPECT_EQ(result.exitStatus, 1);
    const std::string header = ReadFileBytes(dir / "gfx/big.h");
    EXPECT_NE(header.find("#define  big_WIDTH   8192\r\n"), std::string::npos);
    EXPECT_NE(header.find("const u16 bigData[] = {};\r\n\r\nconst u16 bigPalette[] = {\r\n"
                          "                    0x001F, 0x0000,"),
              std::string::npos);
    EXPECT_EQ(header.substr(header.size() - 2), "};");
}

// Permissions do not hold for root, so as root the program runs as nobody.
std::vector<std::string> AsUnprivileged(const std::string& program, std::vector<std::string> args) {
    if (geteuid() != 0) {
        args.insert(args.begin(), program);
        return args;
    }
    std::vector<std::string> command{"--reuid=65534", "--regid=65534", "--clear-groups", program};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

class ReadOnlyOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(ReadOnlyOutput, FailsAndTouchesNothing) {
    if (RunsWindowsPrograms())
        GTEST_SKIP() << "runs the program as nobody through setpriv (POSIX); the read-only "
                        "attribute on Windows is covered by converter_windows_tests";
    const std::string program = GetParam();
    ScratchDir dir;
    chmod(dir.path().c_str(), 0755);
    WriteFileBytes(dir / "ship.pcx", kSample);
    mkdir((dir / "ro").c_str(), 0755);
    WriteFileBytes(dir / "ro/old.h", kKeep);
    chmod((dir / "ro/old.h").c_str(), 0444);
    chmod((dir / "ro").c_str(), 0555);
    for (const std::string target : {"ro/old.h", "ro/new.h"}) {
        auto command = AsUnprivileged(BuiltProgram(program), {"ship.pcx", target});
        const std::string runner = geteuid() == 0 ? "/usr/bin/setpriv" : command[0];
        if (geteuid() != 0) command.erase(command.begin());
        auto result = RunProgram(runner, command, dir.path());
        EXPECT_EQ(result.exitStatus, 1) << target;
        EXPECT_EQ(result.out, "wtf?" + kSampleSizes);
        EXPECT_EQ(result.err, program + ": " + target + ": Permission denied\n");
    }
    EXPECT_EQ(ReadFileBytes(dir / "ro/old.h"), kKeep);
    EXPECT_FALSE(FileExists(dir / "ro/new.h"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ReadOnlyOutput, ::testing::Values("lumicast", "lumitile"));

}  // namespace
