// Raw command lines handed to lumicast.exe byte for byte through the launcher
// (CreateProcessA), the way a command prompt starts it: repeated blanks,
// quotes, backslashes, wildcards and a double-byte code page. Each header the
// .exe writes is compared with what the Linux lumicast writes for the same
// words.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "exe_test_support.h"
#include "run_program.h"

namespace {

using testsupport::BuiltProgram;
using testsupport::FileExists;
using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WithLfLineEnds;
using testsupport::WriteFileBytes;

using exe_test::kSample;
using exe_test::kSizes;
// Compared with the whole of standard output, so the text has no line end after it.
const std::string kUsage = "Usage:\nLUMICAST  filename [outputfile]";
// This goes to standard output; the path and the system's cause go to standard error, which
// RawCase checks through `diagnosticPrefix`.
const std::string kCannotOpen = "stringstringfailed to open pcx file";

// Starts lumicast.exe in `dir` with `line` as its whole command line.
ProgramResult LaunchLumicast(const ScratchDir& dir, const std::string& line) {
    // The launcher passes on the file's whole content, so no line end may be added: it would
    // become part of the command line.
    WriteFileBytes(dir / "launch-line.txt", line);
    // The runner starts launch.exe, which starts lumicast.exe and passes its exit status through.
    // The launcher names the program to CreateProcessA separately from the line, so the first word
    // of `line` is only what lumicast.exe sees as its own name and need not lead to a file. The
    // two arguments are wine paths because Windows code opens them.
    return RunProgram(testsupport::ProgramRunner(),
                      {BuiltProgram("launch"), exe_test::WinePath(BuiltProgram("lumicast")),
                       exe_test::WinePath(dir / "launch-line.txt")},
                      dir.path());
}

// The header the Linux lumicast writes for the sample under the output word
// `outputWord`, used as the file's name as it stands.
std::string LinuxHeader(const std::string& outputWord) {
    // A directory of its own keeps this reference header away from the one under test. A backslash
    // is an ordinary character in a Linux name, so the word gfx\ship.h makes a single file of that
    // name here, with no folder needed.
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    const auto result =
        RunProgram(exe_test::LinuxProgram("lumicast"), {"ship.pcx", outputWord}, dir.path());
    // A function that returns a value can't use ASSERT, so a failed run is recorded and the caller
    // goes on to compare whatever was read.
    EXPECT_EQ(result.exitStatus, 0) << outputWord;
    return ReadFileBytes(dir / outputWord);
}

// One command line with the state before it and everything the run may print or write. The
// trailing members have defaults, so a case can stop at `headers`; to give `notIdentifiers` it
// must also give `absent`, if only as {}.
struct RawCase {
    const char* name;
    // The map's sorted order matters: "gfx/" comes before "gfx/ship.pcx", so a directory exists
    // before the files in it are written.
    std::map<std::string, std::string> filesBefore;  // "dir/" entries are directories
    // Must begin with its own blank or tab, because it is joined straight onto the program name.
    std::string line;                                // after "lumicast.exe"
    // The whole of standard output, with LF line ends.
    std::string expectedOut;
    std::string diagnosticPrefix;  // "lumicast: PATH: " before the system's cause; empty: none
    // In these cases 0 goes with a written header, 1 with a file that could not be opened, and 2
    // with the usage text.
    int exitStatus;
    // Files the run must write (path on Linux -> the output word as typed).
    std::map<std::string, std::string> headers;
    std::vector<std::string> absent = {};  // files the run must not create
    // The warning about names that are no C identifiers, printed before any
    // diagnostic: {output path, stem}; empty: none.
    std::vector<std::string> notIdentifiers = {};
};

// {"my ship.h", "y ship"} gives "lumicast: warning: my ship.h gives the names y ship_WIDTH, y
// ship_HEIGHT, y shipData, y shipPalette, ...". In the table, the stem of a path with a backslash
// starts right after it ("my out" for gfx\my out.h), while that of a path without one lacks the
// first character ("y ship"). It ends before the extension and may be empty, as for *.h. An empty
// list gives an empty string, which the test then finds at the start of any output.
std::string NotIdentifiersWarning(const std::vector<std::string>& pathAndStem) {
    if (pathAndStem.empty()) return "";
    const std::string& stem = pathAndStem[1];
    return "lumicast: warning: " + pathAndStem[0] + " gives the names " + stem + "_WIDTH, " + stem +
           "_HEIGHT, " + stem + "Data, " + stem + "Palette, which are not valid C identifiers\n";
}

// Prints a case by its name, so that a failure does not dump the sample's bytes held in
// `filesBefore`.
void PrintTo(const RawCase& c, std::ostream* os) {
    *os << c.name;
}

class RawCommandLine : public ::testing::TestWithParam<RawCase> {};

// Sets up the files, launches the line, then checks the streams, the exit status and the files in
// turn. Standard error is split in two: the exact warning first, then the diagnostic, of which
// only the start is fixed.
TEST_P(RawCommandLine, ArrivesAsTyped) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    const RawCase& c = GetParam();
    ScratchDir dir;
    for (const auto& [name, bytes] : c.filesBefore) {
        // The trailing slash is the mark of a directory entry, whose bytes are ignored. mkdir
        // makes one level only, so a nested directory needs its parent as an entry too.
        if (name.back() == '/')
            mkdir((dir / name).c_str(), 0755);
        else
            WriteFileBytes(dir / name, bytes);
    }
    const auto result = LaunchLumicast(dir, "lumicast.exe" + c.line);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(WithLfLineEnds(result.out), c.expectedOut);
    const std::string warning = NotIdentifiersWarning(c.notIdentifiers);
    const std::string err = WithLfLineEnds(result.err);
    // Has to be an ASSERT: if standard error were shorter than the warning, the substr below would
    // start past its end and throw.
    ASSERT_EQ(err.substr(0, warning.size()), warning);
    const std::string diagnostic = err.substr(warning.size());
    if (c.diagnosticPrefix.empty()) {
        EXPECT_EQ(diagnostic, "");
    } else {
        // The cause after the prefix is the system's own wording, so it is not compared.
        EXPECT_EQ(diagnostic.rfind(c.diagnosticPrefix, 0), 0u) << result.err;
        // The prefix followed by a line end alone is not enough; at least one character of a cause
        // must be there too. For "lumicast: *.pcx: ", which has 17 characters, the diagnostic
        // needs 19 or more.
        EXPECT_GT(diagnostic.size(), c.diagnosticPrefix.size() + 1) << result.err;
    }
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    for (const auto& [path, word] : c.headers) {
        // Stops the test at a missing header, before its content is read and compared.
        ASSERT_TRUE(FileExists(dir / path)) << path;
        // Compared inside EXPECT_TRUE so that a difference prints the path rather than two whole
        // headers. The reference is made from the word as typed for Windows, backslashes included,
        // not from the Linux path.
        EXPECT_TRUE(ReadFileBytes(dir / path) == LinuxHeader(word)) << path << " differs";
    }
    for (const auto& path : c.absent) EXPECT_FALSE(FileExists(dir / path)) << path;
}

// Standard output starts with "wtf?" where two words arrive, so it also shows how the line was
// split. Two backslashes before a quote give one backslash, and the quote still opens or closes a
// stretch: "gfx\\" is gfx\. One backslash makes the quote literal: out\"x.h is out"x.h. In "a""b"
// c the doubled quote gives a literal quote and ends the stretch, so the quote after b opens a new
// one that takes in the blank and c: a single word, a"b c.
INSTANTIATE_TEST_SUITE_P(Lumicast, RawCommandLine,
                         ::testing::Values(RawCase{"repeated_blanks",
                                                   {{"ship.pcx", kSample}},
                                                   "   ship.pcx     out.h   ",
                                                   "wtf?" + kSizes,
                                                   "",
                                                   0,
                                                   {{"out.h", "out.h"}}},
                                           RawCase{"tabs_between_words",
                                                   {{"ship.pcx", kSample}},
                                                   "\tship.pcx\t \tout.h",
                                                   "wtf?" + kSizes,
                                                   "",
                                                   0,
                                                   {{"out.h", "out.h"}}},
                                           RawCase{"quoted_image_with_blank",
                                                   {{"my ship.pcx", kSample}},
                                                   R"( "my ship.pcx")",
                                                   kSizes,
                                                   "",
                                                   0,
                                                   {{"my ship.h", "my ship.h"}},
                                                   {},
                                                   {"my ship.h", "y ship"}},
                                           RawCase{"quoted_output_in_directory_with_blank",
                                                   {{"ship.pcx", kSample}, {"gfx dir/", ""}},
                                                   R"( ship.pcx "gfx dir\my out.h")",
                                                   "wtf?" + kSizes,
                                                   "",
                                                   0,
                                                   {{"gfx dir/my out.h", R"(gfx dir\my out.h)"}},
                                                   {},
                                                   {R"(gfx dir\my out.h)", "my out"}},
                                           RawCase{"backslash_directory_in_default_name",
                                                   {{"gfx/", ""}, {"gfx/ship.pcx", kSample}},
                                                   R"( gfx\ship.pcx)",
                                                   kSizes,
                                                   "",
                                                   0,
                                                   {{"gfx/ship.h", R"(gfx\ship.h)"}}},
                                           RawCase{"quotes_in_mid_word",
                                                   {{"my ship.pcx", kSample}},
                                                   R"( my" "ship.pcx)",
                                                   kSizes,
                                                   "",
                                                   0,
                                                   {{"my ship.h", "my ship.h"}},
                                                   {},
                                                   {"my ship.h", "y ship"}},
                                           RawCase{"even_backslashes_before_quote",
                                                   {{"gfx/", ""}, {"gfx/my ship.pcx", kSample}},
                                                   R"( gfx\\"my ship.pcx")",
                                                   kSizes,
                                                   "",
                                                   0,
                                                   {{"gfx/my ship.h", R"(gfx\my ship.h)"}},
                                                   {},
                                                   {R"(gfx\my ship.h)", "my ship"}},
                                           RawCase{"quoted_directory_ending_in_backslash",
                                                   {{"ship.pcx", kSample}, {"gfx/", ""}},
                                                   R"( ship.pcx "gfx\\")",
                                                   "wtf?" + kSizes,
                                                   R"(lumicast: gfx\: )",
                                                   1,
                                                   {},
                                                   {},
                                                   {R"(gfx\)", ""}},
                                           RawCase{"doubled_quote_inside_a_stretch",
                                                   {{"ship.pcx", kSample}},
                                                   R"( "a""b" c)",
                                                   kCannotOpen,
                                                   R"(lumicast: a"b c: )",
                                                   1,
                                                   {},
                                                   {},
                                                   {R"(a"b c.h)", R"("b c)"}},
                                           RawCase{"escaped_quote",
                                                   {{"ship.pcx", kSample}},
                                                   R"( ship.pcx out\"x.h)",
                                                   "wtf?" + kSizes,
                                                   R"(lumicast: out"x.h: )",
                                                   1,
                                                   {},
                                                   {},
                                                   {R"(out"x.h)", R"(ut"x)"}},
                                           RawCase{"wildcard_not_expanded",
                                                   {{"a.pcx", kSample}},
                                                   " *.pcx",
                                                   kCannotOpen,
                                                   "lumicast: *.pcx: ",
                                                   1,
                                                   {},
                                                   {"a.h"},
                                                   {"*.h", ""}},
                                           RawCase{"three_words_through_quotes",
                                                   {{"ship.pcx", kSample}},
                                                   R"( ship.pcx "a b" c)",
                                                   kUsage,
                                                   "",
                                                   2,
                                                   {},
                                                   {"a b", "ship.h"}},
                                           RawCase{"empty_quoted_word",
                                                   {{"ship.pcx", kSample}},
                                                   R"( "")",
                                                   kCannotOpen,
                                                   "lumicast: : ",
                                                   1,
                                                   {},
                                                   {".h"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stands in a suite of its own despite the shared name: the cases above run as
// Lumicast/RawCommandLine, so this plain TEST does not clash with their fixture.
TEST(RawCommandLine, QuotedProgramNameWithBlank) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    // The blank inside the quoted program name must not split it. If it did, the rest of the path
    // would arrive as an extra word and ship.pcx would no longer be the only argument. That folder
    // need not exist, since the launcher is told separately which program to start.
    const auto result = LaunchLumicast(dir, R"("C:\Program Files\lumi\lumicast.exe" ship.pcx)");
    EXPECT_EQ(WithLfLineEnds(result.out), kSizes);
    EXPECT_EQ(result.exitStatus, 0);
    // With the image as the only word, the header takes the image's name with the extension .h.
    EXPECT_TRUE(ReadFileBytes(dir / "ship.h") == LinuxHeader("ship.h"));
}

// Code page 932 (Shift JIS): the character 0x95 0x5C ends in the byte of a
// backslash. Taken for one, it would escape the closing quote.
class DoubleByteCodePage : public ::testing::Test {
  protected:
    // A skip here also skips the test body, so `locales_` is set whenever a test of this fixture
    // runs.
    void SetUp() override {
        LUMI_REQUIRE_WINDOWS_BUILD();
        const char* locales = std::getenv("LUMI_JA_LOCPATH");
        if (!locales || !FileExists(std::string(locales) + "/ja_JP.UTF-8"))
            GTEST_SKIP() << "no ja_JP.UTF-8 locale for wine's code page 932 (tools/test_windows.sh "
                            "makes one with localedef and sets LUMI_JA_LOCPATH)";
        locales_ = locales;
    }
    // wine takes the code page from the locale of the process that starts it.
    ProgramResult LaunchInLocale(const ScratchDir& dir, const std::string& line,
                                 const std::string& lang) {
        // Copied into a string because the setenv below may replace the storage that getenv points
        // to.
        const std::string savedLang = std::getenv("LANG") ? std::getenv("LANG") : "";
        // Changes this test process's own environment, which the started programs inherit. LOCPATH
        // makes the C library look for locales in the given directory.
        setenv("LANG", lang.c_str(), 1);
        setenv("LOCPATH", locales_.c_str(), 1);
        auto result = LaunchLumicast(dir, line);
        // Put back once the run is over, so that later tests in this process don't start their
        // programs in the wrong locale.
        setenv("LANG", savedLang.c_str(), 1);
        unsetenv("LOCPATH");
        return result;
    }
    // The directory that holds ja_JP.UTF-8; LaunchInLocale hands it on as LOCPATH.
    std::string locales_;
};

const std::string kHyou = "\x95\x5C";          // the character in code page 932
const std::string kHyouUtf8 = "\xE8\xA1\xA8";  // the same character as Linux names it

// The quotes hold a single character, so the closing quote counts and two words arrive: the image
// and out.h.
TEST_F(DoubleByteCodePage, SecondByteIsNotABackslash) {
    ScratchDir dir;
    // The image is stored under its UTF-8 name while the command line has the code page's bytes,
    // so it is found only if those bytes are read as code page 932.
    WriteFileBytes(dir / kHyouUtf8, kSample);
    const auto result = LaunchInLocale(dir, "lumicast.exe \"" + kHyou + "\" out.h", "ja_JP.UTF-8");
    // The "wtf?" shows that out.h arrived as a word of its own, and the sizes that the image was
    // opened.
    EXPECT_EQ(WithLfLineEnds(result.out), "wtf?" + kSizes) << result.err;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(FileExists(dir / "out.h"));
    EXPECT_TRUE(ReadFileBytes(dir / "out.h") == LinuxHeader("out.h"));
}

TEST_F(DoubleByteCodePage, SingleByteCodePageSeesTheBackslash) {
    // The same bytes in a code page without double-byte characters: the
    // backslash escapes the quote, and the rest is one word.
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    // Here 0x95 is a character by itself and 0x5C a backslash that makes the next quote literal.
    // The opening quote is then never closed, so the word runs on through the blank to the end of
    // out.h.
    const auto result = LaunchInLocale(dir, "lumicast.exe \"" + kHyou + "\" out.h", "en_US.UTF-8");
    // No "wtf?" in front, as only one word arrived, and no image has that name.
    EXPECT_EQ(WithLfLineEnds(result.out), kCannotOpen);
    EXPECT_EQ(result.exitStatus, 1);
    // out.h was part of the image's name, not an output word, so nothing may be written under it.
    EXPECT_FALSE(FileExists(dir / "out.h"));
}

}  // namespace

namespace {

// Windows limits names to 260 characters unless a program asks for more; the
// converters have no length limit on Linux, nor on Windows.
TEST(LongPaths, ImageAndHeaderPastTheWindowsNameLimit) {
    // Both programs get the same relative words in directories of the same shape, so the two
    // headers can be compared byte for byte.
    LUMI_REQUIRE_WINDOWS_BUILD();
    std::string relative;
    // Each level adds 38 characters, slash included, so eight make 304. The relative path is past
    // the limit by itself, while each single name stays at 37, well under the usual limit of 255
    // for one name.
    for (int level = 1; level <= 8; ++level)
        relative += "a_directory_with_a_rather_long_name_" + std::to_string(level) + "/";
    ScratchDir windows, linux;
    std::filesystem::create_directories(windows / relative);
    std::filesystem::create_directories(linux / relative);
    // Guards the test's own premise: with shorter names it would pass without reaching the limit.
    ASSERT_GT((windows / relative).size(), 300u);
    WriteFileBytes(windows / (relative + "ship.pcx"), kSample);
    WriteFileBytes(linux / (relative + "ship.pcx"), kSample);

    // Only the image is named, so the header goes next to it under the default name, and reading
    // and writing both meet a long path.
    const auto result =
        testsupport::RunBuiltProgram("lumicast", {relative + "ship.pcx"}, windows.path());
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    // The Linux run comes from the same words in the other directory; its success is a
    // precondition for using its header as the reference.
    const auto reference =
        RunProgram(exe_test::LinuxProgram("lumicast"), {relative + "ship.pcx"}, linux.path());
    ASSERT_EQ(reference.exitStatus, 0);
    // A missing header ends the test here, before the comparison reads it.
    ASSERT_TRUE(FileExists(windows / (relative + "ship.h")));
    EXPECT_TRUE(ReadFileBytes(windows / (relative + "ship.h")) ==
                ReadFileBytes(linux / (relative + "ship.h")));
}

}  // namespace
