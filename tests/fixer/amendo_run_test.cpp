// Runs the built amendo in a scratch directory on headers lumicast wrote and on
// hand-made files, and compares console output, files and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    bool firstXOfEveryRowRepaired = false;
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

class LumicastHeaderTest : public ::testing::TestWithParam<LumicastCase> {};

TEST_P(LumicastHeaderTest, RewritesAsExpected) {
    const LumicastCase& c = GetParam();
    ScratchDir dir;
    if (OnDisk(c.madeAs).find('/') != std::string::npos) {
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
    if (c.firstXOfEveryRowRepaired) {
        for (int n = 10; n <= 38; ++n) {
            if (n == 11 || n == 12) continue;
            std::string& row = expected[n - 1];
            row.replace(row.find("0x"), 2, "0ax");
        }
    }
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
        LumicastCase{"InPlace",
                     "pic.h",
                     {"pic.h"},
                     "",
                     0,
                     kShortBanner + FileNameLines("PIC.H", "PIC.H") + kPicConsole,
                     "pic.h",
                     kPicEdits},
        LumicastCase{"TwoNamesSilently",
                     "pic.h",
                     {"pic.h", "new.h"},
                     "",
                     0,
                     kNecConsole,
                     "new.h",
                     kNecEdits},
        LumicastCase{"MixedCaseOnDisk",
                     "Pic.H",
                     {"pic.h"},
                     "",
                     0,
                     kShortBanner + FileNameLines("PIC.H", "PIC.H") + kPicConsole,
                     "Pic.H",
                     kPicEdits,
                     false,
                     {"pic.h", "PIC.H"}},
        LumicastCase{"MixedCaseOnCommandLine",
                     "pic.h",
                     {"PiC.h"},
                     "",
                     0,
                     kShortBanner + FileNameLines("PIC.H", "PIC.H") + kPicConsole,
                     "pic.h",
                     kPicEdits,
                     false,
                     {"PiC.h", "PIC.H"}},
        LumicastCase{"UpperCaseIdentifiersNotRepaired",
                     "PIC.H",
                     {"PIC.H"},
                     "",
                     0,
                     kShortBanner + FileNameLines("PIC.H", "PIC.H") + "// pic.h\n",
                     "PIC.H",
                     {{1, "// pic.h"}}},
        LumicastCase{"BackslashNameRepairsOnlyLineOne",
                     "gfx\\pic.h",
                     {"gfx\\pic.h"},
                     "",
                     0,
                     kShortBanner + FileNameLines("GFX\\PIC.H", "GFX\\PIC.H") + "// gfx\\pic.h\n",
                     "gfx\\pic.h",
                     {{1, "// gfx\\pic.h"}}},
        LumicastCase{"SubdirectoryRepairsOnlyLineOne",
                     "gfx/pic.h",
                     {"gfx/PIC.H", "gfx/pic.h"},
                     "",
                     0,
                     "// gfx/pic.h\n",
                     "gfx/pic.h",
                     {{1, "// gfx/pic.h"}},
                     false,
                     {"GFX"}},
        LumicastCase{"ThreeCharacterNameHasNoKey",
                     "a.h",
                     {"a.h"},
                     "",
                     0,
                     kShortBanner + FileNameLines("A.H", "A.H"),
                     "a.h",
                     {{1, "// .h"}}},
        LumicastCase{"ThreeWordsAnsweredY",
                     "pic.h",
                     {"pic.h", "new.h", "x"},
                     "y",
                     0,
                     kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H") + kNecConsole,
                     "new.h",
                     kNecEdits},
        LumicastCase{"FourWordsAskLikeThree",
                     "pic.h",
                     {"pic.h", "new.h", "x", "more"},
                     "Y",
                     0,
                     kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H") + kNecConsole,
                     "new.h",
                     kNecEdits},
        LumicastCase{"OtherKeysAndLineEndAskAgain",
                     "pic.h",
                     {"pic.h", "new.h", "x"},
                     "q\ny",
                     0,
                     kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H") +
                         kPleaseType + kPleaseType + kNecConsole,
                     "new.h",
                     kNecEdits},
        LumicastCase{"AnswerNLeavesEverything",
                     "pic.h",
                     {"pic.h", "new.h", "x"},
                     "n",
                     0,
                     kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H"),
                     "",
                     {},
                     false,
                     {"new.h"}},
        LumicastCase{"InputEndsBeforeAnAnswer",
                     "pic.h",
                     {"pic.h", "new.h", "x"},
                     "",
                     1,
                     kFullBanner + FileNameLines("PIC.H", "NEW.H") + Warning("NEW.H"),
                     "",
                     {},
                     false,
                     {"new.h"}},
        LumicastCase{"EmptyMiddleWordAsksToOverwriteTheInput",
                     "pic.h",
                     {"pic.h  new.h"},
                     "N",
                     0,
                     kFullBanner + FileNameLines("PIC.H", "PIC.H") + Warning("PIC.H"),
                     "",
                     {},
                     false,
                     {"new.h"}},
        LumicastCase{"EmptyMiddleWordRewritesInPlace",
                     "pic.h",
                     {"pic.h", "", "new.h"},
                     "y",
                     0,
                     kFullBanner + FileNameLines("PIC.H", "PIC.H") + Warning("PIC.H") + kPicConsole,
                     "pic.h",
                     kPicEdits,
                     false,
                     {"new.h"}}),
    [](const auto& info) { return info.param.label; });

TEST(LumicastHeaderTest, KeyXRepairsTheFirstXOfEveryRow) {
    ScratchDir dir;
    const std::string original = MakeLumicastHeader(dir.path(), "ax.h", kWidth, kHeight);
    std::vector<std::string> expected = CrLfLines(original);
    ASSERT_EQ(expected.size(), 38u);
    std::string console;
    expected[0] = "// ax.h";
    for (int i = 1; i <= 3; ++i) expected[i] = kCommentLines2To4[i - 1];
    expected[4] = "#define  ax_WIDTH   5";
    expected[5] = "#define  ax_HEIGHT  3";
    expected[8] = "const u16 axData[] = {";
    expected[11] = "const u16 axPalette[] = {";
    for (int n = 10; n <= 38; ++n) {
        if (n == 11 || n == 12) continue;
        std::string& row = expected[n - 1];
        row.replace(row.find("0x"), 2, "0ax");
    }
    for (int n = 1; n <= 38; ++n) {
        if (n >= 2 && n <= 4) continue;
        if (n == 7 || n == 8 || n == 11) continue;
        console += expected[n - 1] + "\n";
    }
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"ax.h", "ax.h"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, console);
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir / "ax.h")), expected);
}

TEST(LumicastHeaderTest, EveryLineOfALargeHeaderSurvives) {
    ScratchDir dir;
    // 512 x 512 pixels: 13,108 data rows, well past any line limit.
    const std::string original = MakeLumicastHeader(dir.path(), "big.h", 512, 512);
    std::vector<std::string> expected = CrLfLines(original);
    ASSERT_EQ(expected.size(), 13108u + 37u);
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"big.h", "out.h"});
    EXPECT_EQ(result.exitStatus, 0);
    // The key ig also occurs inside "slightly", and a match inside a word counts.
    expected[0] = "// ut.h";
    expected[1] = kCommentLines2To4[0];
    expected[2] = kCommentLines2To4[1];
    expected[3] = "// sloughtly modified by The Copper Newt's AMENDO program :)";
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

const std::string kComments =
    "// by Velmar's LUMICAST program\r\n//\r\n"
    "// slightly modified by The Copper Newt's AMENDO program :)\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, HandMadeFileTest,
    ::testing::Values(
        BytesCase{"FinalLfComesBackAsLfCrLfCrLf",
                  {{"in.h", "1\r\n2\r\n3\r\n4\r\ntext\n"}},
                  {"in.h", "out.h"},
                  "",
                  {{"out.h", "// ut.h\r\n" + kComments + "text\n\r\n\r\n"}}},
        BytesCase{"NulVanishesAndCtrlZEnds",
                  {{"in.h", "1\r\n2\r\n3\r\n4\r\nab\0c\r\nd\x1a junk\r\n"s}},
                  {"in.h", "out.h"},
                  "",
                  {{"out.h", "// ut.h\r\n" + kComments + "abc\r\nd\r\n"}}},
        BytesCase{"LoneCrBecomesCrLfAndEndingCrLfCrLfKeepsEmptyLine",
                  {{"in.h", "1\r2\r3\r4\rx\ry\r\n\r\n"}},
                  {"in.h", "out.h"},
                  "",
                  {{"out.h", "// ut.h\r\n" + kComments + "x\r\ny\r\n\r\n"}}},
        BytesCase{"LfOnlyFileIsOneLine",
                  {{"in.h", "1\n2\n3\n4\n5\n"}},
                  {"in.h", "out.h"},
                  "",
                  {{"out.h", "// ut.h\r\n"}}},
        BytesCase{"ThreeLinesGiveThreeCommentLines",
                  {{"pic.h", "a\r\nb\r\nc"}},
                  {"pic.h", "pic.h"},
                  "// pic.h\n",
                  {{"pic.h", "// pic.h\r\n// by Velmar's LUMICAST program\r\n//\r\n"}}},
        BytesCase{"LeftmostMatchOnly",
                  {{"pic.h", "1\r\n2\r\n3\r\n4\r\nic ic\r\n"}},
                  {"pic.h", "pic.h"},
                  "// pic.h\npic ic\n",
                  {{"pic.h", "// pic.h\r\n" + kComments + "pic ic\r\n"}}},
        BytesCase{"ExistingTemporaryFileIsReplacedAndDeleted",
                  {{"in.h", "1\r\n2\r\n3\r\n4\r\n"}, {"54327643.837", "stale data\r\n"}},
                  {"in.h", "out.h"},
                  "",
                  {{"out.h", "// ut.h\r\n" + kComments}, {"in.h", "1\r\n2\r\n3\r\n4\r\n"}}}),
    [](const auto& info) { return info.param.label; });

TEST(TemporaryFileTest, LinkInItsPlaceIsRemovedNotWrittenThrough) {
    if (testsupport::RunsWindowsPrograms())
        GTEST_SKIP() << "under wine, deleting a symbolic link deletes its target; the Windows "
                        "decision on links is tested as plain logic (temporary_entry_test)";
    ScratchDir dir;
    WriteFileBytes(dir / "victim", "precious\r\n");
    WriteFileBytes(dir / "in.h", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    ASSERT_EQ(symlink("victim", (dir / kTemporaryName).c_str()), 0);
    testsupport::ProgramResult result = RunAmendo(dir.path(), {"in.h", "out.h"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadFileBytes(dir / "victim"), "precious\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "// ut.h\r\n" + kComments + "5\r\n");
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

INSTANTIATE_TEST_SUITE_P(
    Commands, NoWordsTest,
    ::testing::Values(NoWordsCase{"NoArguments", {}}, NoWordsCase{"OnlyBlanks", {"   "}},
                      NoWordsCase{"EmptyArgument", {""}},
                      NoWordsCase{"WordLongerThanTheScan", {std::string(101, 'p')}}),
    [](const auto& info) { return info.param.label; });

}  // namespace
