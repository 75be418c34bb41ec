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

// The sample with only the fields the converters read: the sizes, the bits per
// pixel, the pixel stream and the palette block.
std::string MinimalHeaderSample() {
    std::string file = kSample;
    for (std::size_t i = 0; i < 128; ++i)
        if (i != 3 && i != 8 && i != 9 && i != 10 && i != 11) file[i] = '\0';
    return file;
}

std::string TwelveByEight() {
    pcxtools::Picture picture;
    picture.width = 12;
    picture.height = 8;
    picture.pixels.assign(96, 3);
    return pcxtools::EncodePcx(picture);
}

// A Windows build names the manual's text file in the ZIP.
std::string Help(const std::string& program, const std::string& order) {
    return "Usage: " + program + " IMAGE.pcx [OUTPUT.h]\nTurns a 256-colour PCX image into a C " +
           "header of its pixel words, " + order + ", and its palette in 15-bit colour.\n" +
           "  --help     print this text\n  --version  print the version\nThe manual: " +
           (RunsWindowsPrograms() ? "man\\" + program + ".txt" : "man " + program) + "\n";
}

std::string SizeLines(int height, int width, int bits) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "height           %8i\nwidth            %8i\nbits_per_pixel   %8d\n", height,
                  width, bits);
    return text;
}

// The start of a PNG file (signature and image header chunk) with the
// palette block after it, which the reader would otherwise accept.
std::string PngFile() {
    std::string file("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x40\0\0\0\x20\x08\x03", 26);
    file.resize(200, '\0');
    return file + pcxtools::PaletteBlock({});
}

std::string Refusal(const std::string& program, const std::string& path, const std::string& what) {
    return program + ": " + path + ": not a 256-colour PCX image (" + what + ")\n";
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
        GoldenCase{"refused_three_planes",
                   "lumicast",
                   {{"odd.pcx", SampleWith(65, 3)}, {"gfx.h", kKeep}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?" + kSampleSizes + "failed to open pcx file",
                   Refusal("lumicast", "odd.pcx", "8 bits per pixel in 3 planes; lumi converts it"),
                   {{"gfx.h", kKeep}},
                   1},
        GoldenCase{"refused_four_bits_per_pixel",
                   "lumitile",
                   {{"odd.pcx", SampleWith(3, 4)}},
                   {"odd.pcx"},
                   "height                 32\nwidth                  64\nbits_per_pixel     "
                   "     4\nfailed to open pcx file",
                   Refusal("lumitile", "odd.pcx", "4 bits per pixel in 1 plane; lumi converts it"),
                   {{"odd.h", std::nullopt}},
                   1},
        GoldenCase{"refused_two_planes",
                   "lumicast",
                   {{"odd.pcx", SampleWith(65, 2)}},
                   {"odd.pcx"},
                   kSampleSizes + "failed to open pcx file",
                   Refusal("lumicast", "odd.pcx", "8 bits per pixel in 2 planes"),
                   {{"odd.h", std::nullopt}},
                   1},
        GoldenCase{"refused_png",
                   "lumicast",
                   {{"ship.png", PngFile()}, {"ship.h", kKeep}},
                   {"ship.png"},
                   SizeLines(3329, 1, 71) + "failed to open pcx file",
                   Refusal("lumicast", "ship.png", "a PNG image; lumi converts it"),
                   {{"ship.h", kKeep}},
                   1},
        GoldenCase{"refused_gif",
                   "lumitile",
                   {{"ship.gif", "GIF89a" + std::string(200, '\0') + pcxtools::PaletteBlock({})}},
                   {"ship.gif", "out.h"},
                   "wtf?" + SizeLines(1, 1, 56) + "failed to open pcx file",
                   Refusal("lumitile", "ship.gif", "a GIF image"),
                   {{"out.h", std::nullopt}},
                   1},
        GoldenCase{"minimal_header_still_converts",
                   "lumicast",
                   {{"odd.pcx", MinimalHeaderSample()}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?" + kSampleSizes,
                   Warning("lumicast", "not a PCX file (the first byte is not 10)") +
                       Warning("lumicast", "not run-length coded (the encoding byte is not 1)") +
                       Warning("lumicast", "not 8 bits per pixel in one plane") +
                       Warning("lumicast",
                               "the bytes per line (0) differ from the width (64), so each stored "
                               "line holds bytes that are read as pixels and the rows shift"),
                   {{"gfx.h", WithStem(kGoldenRows, "hip", "fx")}},
                   0},
        GoldenCase{
            "warning_stream_runs_into_the_palette",
            "lumicast",
            {{"odd.pcx", pcxtools::PcxHeader(3, 0) + "\x01\x02\x03" + pcxtools::PaletteBlock({})}},
            {"odd.pcx", "gfx.h"},
            "wtf?" + SizeLines(1, 4, 8),
            Warning("lumicast",
                    "the pixel stream runs into the palette block, whose bytes are read "
                    "as pixels"),
            {},
            0},
        GoldenCase{"warning_stream_runs_to_the_end",
                   "lumicast",
                   {{"odd.pcx", pcxtools::PcxHeader(1023, 0) + pcxtools::PaletteBlock({})}},
                   {"odd.pcx", "gfx.h"},
                   "wtf?" + SizeLines(1, 1024, 8),
                   Warning("lumicast",
                           "the pixel stream runs through the palette block to the end of the "
                           "file: the palette's bytes are read as pixels and the pixels after "
                           "the end are 255"),
                   {},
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

// Runs `program` on `image` in `dir` with an address space of `mebibytes`.
testsupport::ProgramResult RunWithAddressSpace(const ScratchDir& dir, const std::string& program,
                                               const std::string& image, const std::string& output,
                                               int mebibytes) {
    return RunProgram("/bin/sh",
                      {"-c", "ulimit -v " + std::to_string(mebibytes * 1024) + " && exec '" +
                                 BuiltProgram(program) + "' " + image + " " + output},
                      dir.path());
}

TEST(TileStep, NeedsNoMoreMemoryThanRowOrder) {
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    if (RunsWindowsPrograms()) GTEST_SKIP() << "the address space limit is set with ulimit (POSIX)";
    // 8192 x 8192 pixels need 64 MiB; an address space of 64 MiB plus 40 MiB
    // holds the program and its pixels but not a second 64 MiB, which a copy
    // of the image in tile order would take.
    ScratchDir dir;
    const int side = 8192;
    pcxtools::Picture picture;
    picture.width = side;
    picture.height = side;
    picture.pixels.resize(static_cast<std::size_t>(side) * side);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>(i % side / 8 + i / side);
    WriteFileBytes(dir / "big.pcx", pcxtools::EncodePcx(picture));
    const std::string sizes =
        "wtf?height               8192\nwidth                8192\nbits_per_pixel          8\n";
    auto rows = RunWithAddressSpace(dir, "lumicast", "big.pcx", "rows.h", 64 + 40);
    EXPECT_EQ(rows.out, sizes);
    EXPECT_EQ(rows.exitStatus, 0);
    auto tiles = RunWithAddressSpace(dir, "lumitile", "big.pcx", "tiles.h", 64 + 40);
    EXPECT_EQ(tiles.out, sizes);
    EXPECT_EQ(tiles.err, "");
    EXPECT_EQ(tiles.exitStatus, 0);
    // Pixel (x, y) is x / 8 + y, so every row of a tile is one value: tile
    // (ty, tx) holds tx + 8 ty + r in its row r, in all four words.
    const std::string header = ReadFileBytes(dir / "tiles.h");
    const std::string opening = "ilesData[] = {";
    const std::size_t data = header.find(opening);
    ASSERT_NE(data, std::string::npos);
    const auto entry = [&](std::size_t k) {
        // A data row is the row break (CR LF and 19 blanks) and ten entries
        // of 8 characters (" 0xABCD,").
        return header.substr(data + opening.size() + (k / 10) * 101 + 21 + (k % 10) * 8 + 3, 4);
    };
    const std::size_t tilesInARow = side / 8;
    for (std::size_t k :
         {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{37}, 32 * tilesInARow + 5,
          32 * (tilesInARow * 500 + 77) + 29, std::size_t{side} * side / 2 - 1}) {
        const std::size_t tile = k / 32;
        const std::size_t value =
            (tile % tilesInARow + 8 * (tile / tilesInARow) + k % 32 / 4) % 256;
        char expected[5];
        std::snprintf(expected, sizeof expected, "%02zX%02zX", value, value);
        EXPECT_EQ(entry(k), expected) << "entry " << k;
    }
}

TEST(PixelMemory, LackIsReportedWithTheSize) {
    if (kAddressSanitizer)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    if (RunsWindowsPrograms()) GTEST_SKIP() << "the address space limit is set with ulimit (POSIX)";
    // 32767 x 32767 pixels need 1 GiB, far beyond an address space of 100 MiB.
    ScratchDir dir;
    WriteFileBytes(dir / "huge.pcx",
                   pcxtools::PcxHeader(32766, 32766) + pcxtools::PaletteBlock({}));
    WriteFileBytes(dir / "huge.h", kKeep);
    for (const std::string program : {"lumicast", "lumitile"}) {
        auto result = RunWithAddressSpace(dir, program, "huge.pcx", "huge.h", 100);
        EXPECT_EQ(result.out,
                  "wtf?height              32767\nwidth               32767\nbits_per_pixel     "
                  "     8\nfailed to open pcx file");
        EXPECT_EQ(result.err, program + ": huge.pcx: not enough memory for 32767 x 32767 pixels\n");
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(ReadFileBytes(dir / "huge.h"), kKeep);
    }
}

TEST(OddWidths, PaddedLinesGiveTheSameHeaderAsUnpaddedOnes) {
    // 5 x 3 pixels, stored once with the padding byte that encoders add to
    // odd-width lines and once without.
    const std::vector<std::uint8_t> pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<std::uint8_t> padded;
    for (std::size_t y = 0; y < 3; ++y) {
        padded.insert(padded.end(), pixels.begin() + 5 * y, pixels.begin() + 5 * y + 5);
        padded.push_back(0xEE);
    }
    ScratchDir dir;
    WriteFileBytes(
        dir / "padded.pcx",
        pcxtools::PcxHeader(4, 2, 8, 6) + pcxtools::RleEncode(padded) + pcxtools::PaletteBlock({}));
    WriteFileBytes(dir / "plain.pcx", pcxtools::PcxHeader(4, 2, 8, 5) +
                                          pcxtools::RleEncode(pixels) + pcxtools::PaletteBlock({}));
    mkdir((dir / "a").c_str(), 0755);
    mkdir((dir / "b").c_str(), 0755);
    for (const char* program : {"lumitile", "lumicast"}) {
        auto padRun = RunBuiltProgram(program, {"padded.pcx", "a/x.h"}, dir.path());
        auto plainRun = RunBuiltProgram(program, {"plain.pcx", "b/x.h"}, dir.path());
        EXPECT_EQ(padRun.exitStatus, 0) << program;
        EXPECT_EQ(padRun.out, plainRun.out) << program;
        EXPECT_EQ(padRun.err.find("bytes per line"), std::string::npos) << padRun.err;
        EXPECT_EQ(ReadFileBytes(dir / "a/x.h"), ReadFileBytes(dir / "b/x.h")) << program;
    }
    // In lumicast's rows the second row starts with pixel 6, not with the
    // padding byte.
    const std::string header = ReadFileBytes(dir / "a/x.h");
    EXPECT_NE(header.find(" 0x0201, 0x0403, 0x0605, 0x0807,"), std::string::npos) << header;
}

}  // namespace
