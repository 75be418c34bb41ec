// Runs the built amendo in a scratch directory on headers lumicast wrote and on
// hand-made files, and compares console output, files and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "amendo_test_support.h"

namespace {

using namespace amendo_test;
using namespace std::string_literals;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// The 5 x 3 picture gives a 38-line header: the box comment (1-4), the defines
// (5, 6), the data opening (9), one data row (10), the palette opening (12)
// and 26 palette rows (13-38).
constexpr int kWidth = 5;
constexpr int kHeight = 3;

struct LumicastCase {
    std::string label;
    std::string madeAs;  // where lumicast writes the header
    std::vector<std::string> args;
    std::string stdinBytes;
    int exitStatus;
    std::string console;               // expected standard output
    std::string rewritten;             // the file expected to hold the rewrite ("" : none)
    std::map<int, std::string> edits;  // rewritten lines by number; others as lumicast wrote them
    std::vector<std::string> absent = {};  // files that must not exist afterwards
};

void PrintTo(const LumicastCase& c, std::ostream* os) {
    *os << c.label;
}

const std::string kPicConsole =
    "// pic.h\n#define  pic_WIDTH   5\n#define  pic_HEIGHT  3\n"
    "const u16 picData[] = {\nconst u16 picPalette[] = {\n";
const std::map<int, std::string> kPicEdits = {
    {1, "// pic.h"},
    {5, "#define  pic_WIDTH   5"},
    {6, "#define  pic_HEIGHT  3"},
    {9, "const u16 picData[] = {"},
    {12, "const u16 picPalette[] = {"},
};
const std::string kNecConsole =
    "#define  nec_WIDTH   5\n#define  nec_HEIGHT  3\n"
    "const u16 necData[] = {\nconst u16 necPalette[] = {\n";
const std::map<int, std::string> kNecEdits = {
    {1, "// ew.h"},
    {5, "#define  nec_WIDTH   5"},
    {6, "#define  nec_HEIGHT  3"},
    {9, "const u16 necData[] = {"},
    {12, "const u16 necPalette[] = {"},
};

// Where a backslash separates directories (Windows), the names come from
// pic.h alone; elsewhere it is part of the file name, so the key is fx\pic.
const std::string kBackslashLineOne =
    testsupport::RunsWindowsPrograms() ? "// pic.h" : "// gfx\\pic.h";

class LumicastHeaderTest : public ::testing::TestWithParam<LumicastCase> {};

TEST_P(LumicastHeaderTest, RewritesAsExpected) {
    const LumicastCase& c = GetParam();
    ScratchDir dir;
    if (OnDisk(c.madeAs + c.rewritten).find('/') != std::string::npos) {
        ASSERT_EQ(mkdir((dir / "gfx").c_str(), 0755), 0);
    }
    const std::string original = MakeLumicastHeader(dir.path(), c.madeAs, kWidth, kHeight);
    const std::vector<std::string> originalLines = CrLfLines(original);
    ASSERT_EQ(originalLines.size(), 38u);

    testsupport::ProgramResult result = RunAmendo(dir.path(), c.args, c.stdinBytes);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out, c.console);
    EXPECT_FALSE(FileExists(dir / kTemporaryName));
    for (const auto& name : c.absent) EXPECT_FALSE(FileExists(dir / name)) << name;

    if (c.rewritten.empty()) {
        EXPECT_EQ(ReadFileBytes(dir / OnDisk(c.madeAs)), original)
            << "the header must stay untouched";
        return;
    }
    std::vector<std::string> expected = originalLines;
    expected[1] = kCommentLines2To4[0];
    expected[2] = kCommentLines2To4[1];
    expected[3] = kCommentLines2To4[2];
    for (const auto& [n, text] : c.edits) expected[n - 1] = text;
    const std::string written = ReadFileBytes(dir / OnDisk(c.rewritten));
    EXPECT_EQ(CrLfLines(written), expected);
    EXPECT_EQ(written.substr(written.size() - 4), "};\r\n") << "the last line gets CR LF too";
    if (c.rewritten != c.madeAs) {
        EXPECT_EQ(ReadFileBytes(dir / OnDisk(c.madeAs)), original)
            << "the input must stay untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, LumicastHeaderTest,
    ::testing::Values(
        LumicastCase{.label = "InPlace",
                     .madeAs = "pic.h",
                     .args = {"pic.h"},
                     .stdinBytes = "",
                     .exitStatus = 0,
                     .console = kShortBanner + FileNameLines("PIC.H", "PIC.H") + kPicConsole,
                     .rewritten = "pic.h",
                     .edits = kPicEdits},
        LumicastCase{.label = "TwoNamesSilently",
                     .madeAs = "pic.h",
                     .args = {"pic.h", "new.h"},
                     .stdinBytes = "",
                     .exitStatus = 0,
                     .console = kNecConsole,
                     .rewritten = "new.h",
                     .edits = kNecEdits},
        LumicastCase{.label = "MixedCaseOnDisk",
                     .madeAs = "Pic.H",
                     .args = {"pic.h"},
                     .stdinBytes = "",
                     .exitStatus = 0,
                     .console = kShortBanner + FileNameLines("PIC.H", "PIC.H") + kPicConsole,
                     .rewritten = "Pic.H",
                     .edits = kPicEdits,
                     .absent = {"pic.h", "PIC.H"}},
        LumicastCase{.label = "MixedCaseOnCommandLine",
                     .madeAs = "pic.h",
                     .args = {"PiC.h"},
                     .stdinBytes = "",
                     .exitStatus = 0,
                     .console = kShortBanner + FileNameLines("PIC.H", "PIC.H") + kPicConsole,
                     .rewritten = "pic.h",
                     .edits = kPicEdits,
                     .absent = {"PiC.h", "PIC.H"}},
        LumicastCase{.label = "UpperCaseIdentifiersNotRepaired",
                     .madeAs = "PIC.H",
                     .args = {"PIC.H"},
                     .stdinBytes = "",
                     .exitStatus = 0,
                     .console = kShortBanner + FileNameLines("PIC.H", "PIC.H") + "// pic.h\n",
                     .rewritten = "PIC.H",
                     .edits = {{1, "// pic.h"}}},
        LumicastCase{.label = "BackslashNameRepairsOnlyLineOne",
                     .madeAs = "gfx\\pic.h",
                     .args = {"gfx\\pic.h"},
                     .stdinBytes = "",
                     .exitStatus = 0,
                     .console = kShortBanner + FileNameLines("GFX\\PIC.H", "GFX\\PIC.H") +
                                kBackslashLineOne + "\n",
                     .rewritten = "gfx\\pic.h",
                     .edits = {{1, kBackslashLineOne}}},
        // The converters named the header after pic.h, not gfx/pic.h, and so
        // does amendo: only line 1 needs the letter back.
        LumicastCase{.label = "SubdirectoryRepairsOnlyLineOne",
                     .madeAs = "gfx/pic.h",
                     .args = {"gfx/PIC.H", "gfx/pic.h"},
                     .stdinBytes = "",
                     .exitStatus = 0,
                     .console = "// pic.h\n",
                     .rewritten = "gfx/pic.h",
                     .edits = {{1, "// pic.h"}},
                     .absent = {"GFX"}},
        // The manual's example: the output's directory gives no letters.
        LumicastCase{.label = "IntoASubdirectoryNamesFromTheFileName",
                     .madeAs = "pic.h",
                     .args = {"pic.h", "gfx/pic.h", "ask"},
                     .stdinBytes = "y",
                     .exitStatus = 0,
                     .console = kFullBanner + FileNameLines("PIC.H", "GFX/PIC.H") +
                                Warning("GFX/PIC.H") + kPicConsole,
                     .rewritten = "gfx/pic.h",
                     .edits = kPicEdits},
        LumicastCase{.label = "ThreeCharacterNameHasNoKey",
                     .madeAs = "a.h",
                     .args = {"a.h"},
                     .stdinBytes = "",
                     .exitStatus = 0,
                     .console = kShortBanner + FileNameLines("A.H", "A.H"),
                     .rewritten = "a.h",
                     .edits = {{1, "// .h"}}},
        LumicastCase{.label = "ThreeWordsAnsweredY",
                     .madeAs = "pic.h",
                     .args = {"pic.h", "new.h", "x"},
                     .stdinBytes = "y",
                     .exitStatus = 0,
                     .console = kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H") +
                                kNecConsole,
                     .rewritten = "new.h",
                     .edits = kNecEdits},
        LumicastCase{.label = "FourWordsAskLikeThree",
                     .madeAs = "pic.h",
                     .args = {"pic.h", "new.h", "x", "more"},
                     .stdinBytes = "Y",
                     .exitStatus = 0,
                     .console = kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H") +
                                kNecConsole,
                     .rewritten = "new.h",
                     .edits = kNecEdits},
        LumicastCase{.label = "OtherKeysAndLineEndAskAgain",
                     .madeAs = "pic.h",
                     .args = {"pic.h", "new.h", "x"},
                     .stdinBytes = "q\ny",
                     .exitStatus = 0,
                     .console = kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H") +
                                kPleaseType + kPleaseType + kNecConsole,
                     .rewritten = "new.h",
                     .edits = kNecEdits},
        LumicastCase{.label = "AnswerNLeavesEverything",
                     .madeAs = "pic.h",
                     .args = {"pic.h", "new.h", "x"},
                     .stdinBytes = "n",
                     .exitStatus = 0,
                     .console = kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H"),
                     .rewritten = "",
                     .edits = {},
                     .absent = {"new.h"}},
        LumicastCase{.label = "InputEndsBeforeAnAnswer",
                     .madeAs = "pic.h",
                     .args = {"pic.h", "new.h", "x"},
                     .stdinBytes = "",
                     .exitStatus = 1,
                     .console = kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H"),
                     .rewritten = "",
                     .edits = {},
                     .absent = {"new.h"}},
        LumicastCase{.label = "EmptyMiddleWordAsksToOverwriteTheInput",
                     .madeAs = "pic.h",
                     .args = {"pic.h  new.h"},
                     .stdinBytes = "N",
                     .exitStatus = 0,
                     .console = kFullBanner + FileNameLines("PIC.H", "PIC.H") + Warning("PIC.H"),
                     .rewritten = "",
                     .edits = {},
                     .absent = {"new.h"}},
        LumicastCase{.label = "EmptyMiddleWordRewritesInPlace",
                     .madeAs = "pic.h",
                     .args = {"pic.h", "", "new.h"},
                     .stdinBytes = "y",
                     .exitStatus = 0,
                     .console = kFullBanner + FileNameLines("PIC.H", "PIC.H") + Warning("PIC.H") +
                                kPicConsole,
                     .rewritten = "pic.h",
                     .edits = kPicEdits,
                     .absent = {"new.h"}}),
    [](const auto& info) { return info.param.label; });

TEST(LumicastHeaderTest, EveryLineOfALargeHeaderSurvives) {
    ScratchDir dir;
    // 512 x 512 pixels: 13,108 data rows, well past any line limit.
    const std::string original = MakeLumicastHeader(dir.path(), "big.h", 512, 512);
    std::vector<std::string> expected = CrLfLines(original);
    ASSERT_EQ(expected.size(), 13108u + 37u);
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"big.h", "out.h"});
    EXPECT_EQ(result.exitStatus, 0);
    // The key ig also occurs inside "slightly", but comment line 4 is never repaired.
    expected[0] = "// ut.h";
    expected[1] = kCommentLines2To4[0];
    expected[2] = kCommentLines2To4[1];
    expected[3] = kCommentLines2To4[2];
    expected[4] = "#define  oug_WIDTH   512";
    expected[5] = "#define  oug_HEIGHT  512";
    expected[8] = "const u16 ougData[] = {";
    expected[13108 + 10] = "const u16 ougPalette[] = {";
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir / "out.h")), expected);
}

struct BytesCase {
    std::string label;
    std::map<std::string, std::string> filesIn;
    std::vector<std::string> args;
    std::string console;
    std::map<std::string, std::string> filesOut;
};

void PrintTo(const BytesCase& c, std::ostream* os) {
    *os << c.label;
}

class HandMadeFileTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(HandMadeFileTest, RewritesByTheLineRules) {
    const BytesCase& c = GetParam();
    ScratchDir dir;
    for (const auto& [name, bytes] : c.filesIn) WriteFileBytes(dir / name, bytes);
    testsupport::ProgramResult result = RunAmendo(dir.path(), c.args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, c.console);
    for (const auto& [name, bytes] : c.filesOut)
        EXPECT_EQ(ReadFileBytes(dir / name), bytes) << name;
    EXPECT_FALSE(FileExists(dir / kTemporaryName));
}

INSTANTIATE_TEST_SUITE_P(
    Files, HandMadeFileTest,
    ::testing::Values(
        BytesCase{.label = "FinalLfBecomesCrLf",
                  .filesIn = {{"in.h", "1\r\n2\r\n3\r\n4\r\ntext\n"}},
                  .args = {"in.h", "out.h"},
                  .console = "",
                  .filesOut = {{"out.h", "// ut.h\r\n" + kCommentLines2To4CrLf + "text\r\n"}}},
        BytesCase{.label = "CrNulLfIsOneLineEnd",
                  .filesIn = {{"in.h", "1\r\n2\r\n3\r\n4\r\na\r\0\nb"s}},
                  .args = {"in.h", "out.h"},
                  .console = "",
                  .filesOut = {{"out.h", "// ut.h\r\n" + kCommentLines2To4CrLf + "a\r\nb\r\n"}}},
        BytesCase{.label = "LfCrAndCrCrLfGiveAnEmptyLine",
                  .filesIn = {{"in.h", "1\r\n2\r\n3\r\n4\r\na\n\rb\r\rc\r\r\nd"}},
                  .args = {"in.h", "out.h"},
                  .console = "",
                  .filesOut = {{"out.h", "// ut.h\r\n" + kCommentLines2To4CrLf +
                                             "a\r\n\r\nb\r\n\r\nc\r\n\r\nd\r\n"}}},
        BytesCase{.label = "NulVanishesAndCtrlZEnds",
                  .filesIn = {{"in.h", "1\r\n2\r\n3\r\n4\r\nab\0c\r\nd\x1a junk\r\n"s}},
                  .args = {"in.h", "out.h"},
                  .console = "",
                  .filesOut = {{"out.h", "// ut.h\r\n" + kCommentLines2To4CrLf + "abc\r\nd\r\n"}}},
        BytesCase{
            .label = "LoneCrBecomesCrLfAndEndingCrLfCrLfKeepsEmptyLine",
            .filesIn = {{"in.h", "1\r2\r3\r4\rx\ry\r\n\r\n"}},
            .args = {"in.h", "out.h"},
            .console = "",
            .filesOut = {{"out.h", "// ut.h\r\n" + kCommentLines2To4CrLf + "x\r\ny\r\n\r\n"}}},
        BytesCase{.label = "LfOnlyFileKeepsEveryLine",
                  .filesIn = {{"in.h", "1\n2\n3\n4\n5\n6"}},
                  .args = {"in.h", "out.h"},
                  .console = "",
                  .filesOut = {{"out.h", "// ut.h\r\n" + kCommentLines2To4CrLf + "5\r\n6\r\n"}}},
        BytesCase{.label = "CrOnlyFileKeepsEveryLine",
                  .filesIn = {{"in.h", "1\r2\r3\r4\r5\r6\r"}},
                  .args = {"in.h", "out.h"},
                  .console = "",
                  .filesOut = {{"out.h", "// ut.h\r\n" + kCommentLines2To4CrLf + "5\r\n6\r\n"}}},
        BytesCase{.label = "MixedLineEndsKeepEveryLine",
                  .filesIn = {{"in.h", "1\r\n2\n3\r4\n5\r\n6\n7\r8"}},
                  .args = {"in.h", "out.h"},
                  .console = "",
                  .filesOut = {{"out.h",
                                "// ut.h\r\n" + kCommentLines2To4CrLf + "5\r\n6\r\n7\r\n8\r\n"}}},
        BytesCase{.label = "ThreeLinesGiveThreeCommentLines",
                  .filesIn = {{"pic.h", "a\r\nb\r\nc"}},
                  .args = {"pic.h", "pic.h"},
                  .console = "// pic.h\n",
                  .filesOut = {{"pic.h", "// pic.h\r\n// by Velmar's LUMICAST program\r\n//\r\n"}}},
        BytesCase{.label = "EveryIdentifierOfALine",
                  .filesIn = {{"pic.h", "1\r\n2\r\n3\r\n4\r\nic basicData icData icData\r\n"}},
                  .args = {"pic.h", "pic.h"},
                  .console = "// pic.h\nic basicData picData picData\n",
                  .filesOut = {{"pic.h", "// pic.h\r\n" + kCommentLines2To4CrLf +
                                             "ic basicData picData picData\r\n"}}},
        BytesCase{.label = "ControlBytesReachAPipeUnchanged",
                  .filesIn = {{"pic.h", "1\r\n2\r\n3\r\n4\r\n\x1b[2J icData\x01\x7f\t\r\n"}},
                  .args = {"pic.h"},
                  .console = kShortBanner + FileNameLines("PIC.H", "PIC.H") +
                             "// pic.h\n\x1b[2J picData\x01\x7f\t\n",
                  .filesOut = {{"pic.h", "// pic.h\r\n" + kCommentLines2To4CrLf +
                                             "\x1b[2J picData\x01\x7f\t\r\n"}}},
        BytesCase{.label = "ExistingTemporaryFileIsReplacedAndDeleted",
                  .filesIn = {{"in.h", "1\r\n2\r\n3\r\n4\r\n"}, {"54327643.837", "stale data\r\n"}},
                  .args = {"in.h", "out.h"},
                  .console = "",
                  .filesOut = {{"out.h", "// ut.h\r\n" + kCommentLines2To4CrLf},
                               {"in.h", "1\r\n2\r\n3\r\n4\r\n"}}}),
    [](const auto& info) { return info.param.label; });

// Never run against a Windows build: wine would delete the link's target.
constexpr const char* kNoLinksUnderWine =
    "under wine, deleting a symbolic link deletes its target; the Windows decision on links "
    "is tested as plain logic (fresh_file_decisions_test)";

TEST(TemporaryFileTest, LinkInItsPlaceIsRemovedNotWrittenThrough) {
    if (testsupport::RunsWindowsPrograms()) GTEST_SKIP() << kNoLinksUnderWine;
    ScratchDir dir;
    WriteFileBytes(dir / "victim", "precious\r\n");
    WriteFileBytes(dir / "in.h", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    ASSERT_EQ(symlink("victim", (dir / kTemporaryName).c_str()), 0);
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"in.h", "out.h"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadFileBytes(dir / "victim"), "precious\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "// ut.h\r\n" + kCommentLines2To4CrLf + "5\r\n");
    EXPECT_FALSE(FileExists(dir / kTemporaryName));
}

struct NoWordsCase {
    std::string label;
    std::vector<std::string> args;
};

void PrintTo(const NoWordsCase& c, std::ostream* os) {
    *os << c.label;
}

class NoWordsTest : public ::testing::TestWithParam<NoWordsCase> {};

TEST_P(NoWordsTest, ShowsTheBannerAndTouchesNothing) {
    ScratchDir dir;
    testsupport::ProgramResult result = RunAmendo(dir.path(), GetParam().args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, kFullBanner + "ERROR #1 - not enough arguments!\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Commands, NoWordsTest,
                         ::testing::Values(NoWordsCase{.label = "NoArguments", .args = {}},
                                           NoWordsCase{.label = "OnlyBlanks", .args = {"   "}},
                                           NoWordsCase{.label = "EmptyArgument", .args = {""}}),
                         [](const auto& info) { return info.param.label; });

// Names through lumicast, then amendo in place and into new.h: the result
// compiles, names exactly the identifiers the repair gives, keeps every pixel
// and palette line, and running the same command again changes nothing.
struct NameCase {
    std::string name;         // where lumicast writes the header
    std::string inPlaceStem;  // the identifiers' stem after `amendo NAME`
    std::string newStem;      // after `amendo NAME new.h`
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class NameTableTest : public ::testing::TestWithParam<NameCase> {
  protected:
    // The 5 x 3 header as amendo should leave it for comment line 1 and stem.
    std::vector<std::string> Expected(const std::string& original, const std::string& lineOne,
                                      const std::string& stem) {
        std::vector<std::string> lines = CrLfLines(original);
        EXPECT_EQ(lines.size(), 38u);
        lines.resize(38);
        lines[0] = lineOne;
        for (int i = 0; i < 3; ++i) lines[1 + i] = kCommentLines2To4[i];
        lines[4] = "#define  " + stem + "_WIDTH   5";
        lines[5] = "#define  " + stem + "_HEIGHT  3";
        lines[8] = "const u16 " + stem + "Data[] = {";
        lines[11] = "const u16 " + stem + "Palette[] = {";
        return lines;
    }

    // Compiles the header with the four identifiers in use.
    void ExpectCompiles(const std::string& header, const std::string& stem) {
        WriteFileBytes(dir / "use.c", "typedef unsigned short u16;\n#include \"" + header +
                                          "\"\nconst int useWidth = " + stem +
                                          "_WIDTH, useHeight = " + stem +
                                          "_HEIGHT;\nconst u16 *const useData = " + stem +
                                          "Data, *const usePalette = " + stem + "Palette;\n");
        testsupport::ProgramResult cc = testsupport::RunProgram(
            "/bin/sh", {"-c", "cc -std=c99 -Wall -Werror -c use.c -o use.o 2>&1"}, dir.path());
        EXPECT_EQ(cc.exitStatus, 0) << header << ":\n" << cc.out;
    }

    ScratchDir dir;
};

TEST_P(NameTableTest, InPlace) {
    const NameCase& c = GetParam();
    if (c.name.find('/') != std::string::npos) {
        ASSERT_EQ(mkdir((dir / "gfx").c_str(), 0755), 0);
    }
    const std::string original = MakeLumicastHeader(dir.path(), c.name, kWidth, kHeight);
    // Line 1 names the file name, never its directory.
    const std::string fileName = c.name.substr(c.name.rfind('/') + 1);
    std::string lineOne = "// " + fileName;
    if (fileName.size() == 3) lineOne = "// " + fileName.substr(1);  // no key, nothing repaired
    ASSERT_EQ(RunAmendo(dir.path(), {c.name}).exitStatus, 0);
    const std::string once = ReadFileBytes(dir / c.name);
    EXPECT_EQ(CrLfLines(once), Expected(original, lineOne, c.inPlaceStem));
    ExpectCompiles(c.name, c.inPlaceStem);
    ASSERT_EQ(RunAmendo(dir.path(), {c.name}).exitStatus, 0);
    EXPECT_TRUE(ReadFileBytes(dir / c.name) == once) << "a second run changed " << c.name;
}

TEST_P(NameTableTest, IntoNewFile) {
    const NameCase& c = GetParam();
    if (c.name.find('/') != std::string::npos) {
        ASSERT_EQ(mkdir((dir / "gfx").c_str(), 0755), 0);
    }
    const std::string original = MakeLumicastHeader(dir.path(), c.name, kWidth, kHeight);
    ASSERT_EQ(RunAmendo(dir.path(), {c.name, "new.h"}).exitStatus, 0);
    const std::string once = ReadFileBytes(dir / "new.h");
    EXPECT_EQ(CrLfLines(once), Expected(original, "// ew.h", c.newStem));
    EXPECT_EQ(ReadFileBytes(dir / c.name), original);
    ExpectCompiles("new.h", c.newStem);
    ASSERT_EQ(RunAmendo(dir.path(), {c.name, "new.h"}).exitStatus, 0);
    EXPECT_TRUE(ReadFileBytes(dir / "new.h") == once);
    // And in place on the result, as a build that runs amendo twice does.
    ASSERT_EQ(RunAmendo(dir.path(), {"new.h"}).exitStatus, 0);
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir / "new.h")), Expected(original, "// new.h", c.newStem));
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTableTest,
    ::testing::Values(NameCase{.name = "icon.h", .inPlaceStem = "icon", .newStem = "neon"},
                      NameCase{.name = "ui.h", .inPlaceStem = "ui", .newStem = "ne"},
                      NameCase{.name = "fx.h", .inPlaceStem = "fx", .newStem = "ne"},
                      NameCase{.name = "p1.h", .inPlaceStem = "p1", .newStem = "ne"},
                      NameCase{.name = "data.h", .inPlaceStem = "data", .newStem = "neta"},
                      NameCase{.name = "player.h", .inPlaceStem = "player", .newStem = "neayer"},
                      NameCase{.name = "pic.h", .inPlaceStem = "pic", .newStem = "nec"},
                      NameCase{.name = "a.h", .inPlaceStem = "", .newStem = ""},
                      NameCase{.name = "gfx/pic.h", .inPlaceStem = "pic", .newStem = "pic"}),
    [](const auto& info) {
        std::string label;
        for (char ch : info.param.name)
            label += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return label;
    });

// Code that the developer added below the generated lines names the defines
// more than once on a line: every name is repaired in one run, so running the
// same command on its result changes nothing.
TEST(RepeatedRunTest, EveryNameOfALineInOneRunAndASecondRunChangesNothing) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.h",
                   "1\r\n2\r\n3\r\n4\r\n#define  ic_WIDTH   8\r\n"
                   "#define  ic_PIXELS  (ic_WIDTH * ic_HEIGHT)\r\n"
                   "const u16* const icParts[] = {icData, icPalette, icData};\r\n");
    const std::string repaired = "// pic.h\r\n" + kCommentLines2To4CrLf +
                                 "#define  pic_WIDTH   8\r\n" +
                                 "#define  ic_PIXELS  (pic_WIDTH * pic_HEIGHT)\r\n" +
                                 "const u16* const icParts[] = {picData, picPalette, picData};\r\n";
    testsupport::ProgramResult first = RunAmendo(dir.path(), {"pic.h", "pic.h"});
    EXPECT_EQ(first.exitStatus, 0) << first.out;
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), repaired);
    EXPECT_EQ(Count(first.out, "\n"), 4u) << "line 1 and three repaired lines: " << first.out;
    testsupport::ProgramResult second = RunAmendo(dir.path(), {"pic.h", "pic.h"});
    EXPECT_EQ(second.exitStatus, 0) << second.out;
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), repaired) << "the second run changed the header";
    EXPECT_EQ(second.out, "// pic.h\n") << "only line 1 is written anew";
}

// Names that the repair would turn into something a C compiler refuses are
// still written, with a warning on standard error, as the converters warn.
struct NamesWarningCase {
    std::string label;
    std::string madeAs;  // the header's name, which lumicast wrote
    std::vector<std::string> args;
    std::string warning;  // expected standard error
};

void PrintTo(const NamesWarningCase& c, std::ostream* os) {
    *os << c.label;
}

class RepairedNamesTest : public ::testing::TestWithParam<NamesWarningCase> {};

TEST_P(RepairedNamesTest, WarnsAboutNamesThatAreNoCIdentifiers) {
    const NamesWarningCase& c = GetParam();
    ScratchDir dir;
    MakeLumicastHeader(dir.path(), c.madeAs, kWidth, kHeight);
    testsupport::ProgramResult result = RunAmendo(dir.path(), c.args);
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(testsupport::WithLfLineEnds(result.err), c.warning);
    const std::string written = ReadFileBytes(dir / c.args.back());
    EXPECT_EQ(CrLfLines(written).at(4).substr(0, 9), "#define  ");
}

INSTANTIATE_TEST_SUITE_P(
    Names, RepairedNamesTest,
    ::testing::Values(NamesWarningCase{.label = "ValidNamesNoWarning",
                                       .madeAs = "pic.h",
                                       .args = {"pic.h", "new.h"},
                                       .warning = ""},
                      NamesWarningCase{.label = "DashInTheName",
                                       .madeAs = "my-pic.h",
                                       .args = {"my-pic.h"},
                                       .warning = "amendo: warning: my-pic.h gives the names "
                                                  "my-pic_WIDTH, my-pic_HEIGHT, my-picData, "
                                                  "my-picPalette, which are not valid C "
                                                  "identifiers\n"},
                      NamesWarningCase{.label = "ShortOutputName",
                                       .madeAs = "pic.h",
                                       .args = {"pic.h", "b.h"},
                                       .warning = "amendo: warning: pic.h and b.h give the names "
                                                  "b.c_WIDTH, b.c_HEIGHT, b.cData, b.cPalette, "
                                                  "which are not valid C identifiers\n"}),
    [](const auto& info) { return info.param.label; });

// Absolute paths in build systems are often longer than 100 characters.
TEST(LongCommandTextTest, SecondWordOfALongTextIsTheOutput) {
    ScratchDir dir;
    const std::string deep =
        "a-directory-name-long-enough-to-push-the-command-text-well-past-"
        "one-hundred-and-fifty-characters";
    ASSERT_EQ(mkdir((dir / deep).c_str(), 0755), 0);
    WriteFileBytes(dir / "pic.h", "1\r\n2\r\n3\r\n4\r\n#define  ic_WIDTH   8\r\n");
    const std::string output = dir / (deep + "/out.h");
    const std::string input = dir / "pic.h";
    ASSERT_GT(input.size() + 1 + output.size(), 150u);
    testsupport::ProgramResult result = RunAmendo(dir.path(), {input, output});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), "1\r\n2\r\n3\r\n4\r\n#define  ic_WIDTH   8\r\n");
    ASSERT_TRUE(FileExists(output));
    EXPECT_EQ(CrLfLines(ReadFileBytes(output)).at(1), kCommentLines2To4[0]);
}

TEST(LongCommandTextTest, LongThirdWordStillAsks) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.h", "1\r\n2\r\n3\r\n4\r\n");
    const std::string third(140, 'q');
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"pic.h", "new.h", third}, "n");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H"));
    EXPECT_FALSE(FileExists(dir / "new.h"));
}

// The temporary file's name may hold anything beforehand; only a file
// checked by lstat, never followed, is safe to remove.
TEST(TemporaryFileTest, DanglingLinkInItsPlaceIsRemoved) {
    if (testsupport::RunsWindowsPrograms()) GTEST_SKIP() << kNoLinksUnderWine;
    ScratchDir dir;
    WriteFileBytes(dir / "in.h", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    ASSERT_EQ(symlink("nowhere", (dir / kTemporaryName).c_str()), 0);
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"in.h", "out.h"});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "// ut.h\r\n" + kCommentLines2To4CrLf + "5\r\n");
    EXPECT_FALSE(FileExists(dir / "nowhere"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir / kTemporaryName));
}

TEST(TemporaryFileTest, LinkToTheInputInItsPlaceIsRemovedNotTheInput) {
    if (testsupport::RunsWindowsPrograms()) GTEST_SKIP() << kNoLinksUnderWine;
    ScratchDir dir;
    const std::string input = "1\r\n2\r\n3\r\n4\r\n5\r\n";
    WriteFileBytes(dir / "in.h", input);
    ASSERT_EQ(symlink("in.h", (dir / kTemporaryName).c_str()), 0);
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"in.h", "out.h"});
    EXPECT_EQ(result.exitStatus, 0) << result.out;
    EXPECT_EQ(ReadFileBytes(dir / "in.h"), input);
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "// ut.h\r\n" + kCommentLines2To4CrLf + "5\r\n");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / kTemporaryName));
}

struct InformationCase {
    std::string label;
    std::vector<std::string> args;
    std::string shown;  // empty: the usage text, checked by its parts
};

void PrintTo(const InformationCase& c, std::ostream* os) {
    *os << c.label;
}

class InformationTest : public ::testing::TestWithParam<InformationCase> {};

TEST_P(InformationTest, PrintsAndTouchesNothing) {
    ScratchDir dir;
    testsupport::ProgramResult result = RunAmendo(dir.path(), GetParam().args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "no screen clear";
    if (!GetParam().shown.empty()) {
        EXPECT_EQ(result.out, GetParam().shown);
        return;
    }
    // Windows has no man reader: the manual is a text file in the ZIP there.
    const char* manual = testsupport::RunsWindowsPrograms() ? "man\\amendo.txt" : "man amendo";
    for (const char* part :
         {"amendo INPUT.h ", "amendo INPUT.h OUTPUT.h ", "amendo INPUT.h OUTPUT.h ASK ", manual}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, InformationTest,
                         ::testing::Values(InformationCase{.label = "Version",
                                                           .args = {"--version"},
                                                           .shown = "amendo " LUMI_VERSION "\n"},
                                           InformationCase{.label = "VersionAfterBlanks",
                                                           .args = {"  --version"},
                                                           .shown = "amendo " LUMI_VERSION "\n"},
                                           InformationCase{
                                               .label = "Help", .args = {"--help"}, .shown = ""}),
                         [](const auto& info) { return info.param.label; });

TEST(InformationTest, OptionWithMoreWordsIsAName) {
    ScratchDir dir;
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"--help", "x.h"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.out.find("File not found"), std::string::npos);
}

}  // namespace
