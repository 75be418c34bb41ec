#include "line_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "amendo_texts.h"

namespace amendo {
namespace {

TEST(LowerCasedTest, ChangesOnlyAToZ) {
    EXPECT_EQ(LowerCased("AZaz@[`{09_\\\xc4\xe4"), "azaz@[`{09_\\\xc4\xe4");
}

struct KeyCase {
    std::string inputName;
    std::string key;
};

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.inputName;
}

class SearchKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SearchKeyTest, DropsFirstAndLastTwoCharactersAndLowerCases) {
    EXPECT_EQ(SearchKey(GetParam().inputName), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Names, SearchKeyTest,
                         ::testing::Values(KeyCase{.inputName = "PIC.H", .key = "ic"},
                                           KeyCase{.inputName = "NEW.H", .key = "ew"},
                                           KeyCase{.inputName = "GFX\\PIC.H", .key = "fx\\pic"},
                                           KeyCase{.inputName = "GFX/PIC.H", .key = "fx/pic"},
                                           KeyCase{.inputName = "AX.H", .key = "x"},
                                           KeyCase{.inputName = "A.H", .key = ""},
                                           KeyCase{.inputName = "ABC", .key = ""},
                                           KeyCase{.inputName = "Q1Z.H", .key = "1z"}));

class ShortInputNameTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ShortInputNameTest, HasNoKeyAndFails) {
    try {
        SearchKey(GetParam());
        FAIL() << "no failure";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.kind(), FailureKind::IllegalFunctionCall);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, ShortInputNameTest, ::testing::Values("", "A", "AB"));

TEST(RepairPrefixTest, FirstTwoCharactersLowerCased) {
    EXPECT_EQ(RepairPrefix("PIC.H"), "pi");
    EXPECT_EQ(RepairPrefix("NEW.H"), "ne");
    EXPECT_EQ(RepairPrefix("1A.H"), "1a");
    EXPECT_EQ(RepairPrefix("A"), "a");
}

struct RepairCase {
    std::string label;
    std::string line;
    long lineNumber;
    std::string key;
    std::string prefix;
    std::string repaired;  // empty: the line has no place to repair
};

void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.label;
}

class RepairLineTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairLineTest, RepairsOnlyWhereARepairIsMeant) {
    const RepairCase& c = GetParam();
    std::string repaired = "untouched";
    EXPECT_EQ(RepairLine(c.line, c.lineNumber, c.key, c.prefix, repaired), !c.repaired.empty());
    EXPECT_EQ(repaired, c.repaired.empty() ? "untouched" : c.repaired);
}

INSTANTIATE_TEST_SUITE_P(Lines, RepairLineTest,
                         ::testing::Values(
                             // Line 1: the key anywhere, at its leftmost occurrence.
                             RepairCase{.label = "LineOneComment",
                                        .line = "// ic.h",
                                        .lineNumber = 1,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "// pic.h"},
                             RepairCase{.label = "LineOneInsideAWord",
                                        .line = "basic ic",
                                        .lineNumber = 1,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "baspic ic"},
                             RepairCase{.label = "LineOneBackslashPath",
                                        .line = "// fx\\pic.h",
                                        .lineNumber = 1,
                                        .key = "fx\\pic",
                                        .prefix = "gf",
                                        .repaired = "// gfx\\pic.h"},
                             RepairCase{.label = "LineOneOneCharacterPrefix",
                                        .line = "// ic.h",
                                        .lineNumber = 1,
                                        .key = "ic",
                                        .prefix = "p",
                                        .repaired = "// pc.h"},
                             RepairCase{.label = "LineOneEmptyKey",
                                        .line = "// .h",
                                        .lineNumber = 1,
                                        .key = "",
                                        .prefix = "a.",
                                        .repaired = ""},
                             // Lines 2 to 4: amendo's own texts, never repaired.
                             RepairCase{.label = "LineTwo",
                                        .line = amendo_test::kCommentLines2To4[0],
                                        .lineNumber = 2,
                                        .key = "y",
                                        .prefix = "by",
                                        .repaired = ""},
                             RepairCase{.label = "LineThreeEvenAnIdentifier",
                                        .line = "icData",
                                        .lineNumber = 3,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "LineFour",
                                        .line = amendo_test::kCommentLines2To4[2],
                                        .lineNumber = 4,
                                        .key = "ig",
                                        .prefix = "bi",
                                        .repaired = ""},
                             // From line 5: the four identifiers only.
                             RepairCase{.label = "Width",
                                        .line = "#define  ic_WIDTH   5",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "#define  pic_WIDTH   5"},
                             RepairCase{.label = "Height",
                                        .line = "#define  ic_HEIGHT  3",
                                        .lineNumber = 6,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "#define  pic_HEIGHT  3"},
                             RepairCase{.label = "Data",
                                        .line = "const u16 icData[] = {",
                                        .lineNumber = 9,
                                        .key = "ic",
                                        .prefix = "ne",
                                        .repaired = "const u16 necData[] = {"},
                             RepairCase{.label = "Palette",
                                        .line = "const u16 icPalette[] = {",
                                        .lineNumber = 12,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "const u16 picPalette[] = {"},
                             RepairCase{.label = "KeyInsideCodeSkipped",
                                        .line = "const u16 conData[] = {",
                                        .lineNumber = 9,
                                        .key = "con",
                                        .prefix = "ic",
                                        .repaired = "const u16 iconData[] = {"},
                             RepairCase{.label = "KeyInsideDefineSkipped",
                                        .line = "#define  i_WIDTH   5",
                                        .lineNumber = 5,
                                        .key = "i",
                                        .prefix = "ui",
                                        .repaired = "#define  ui_WIDTH   5"},
                             RepairCase{.label = "DigitKeyInsideTypeSkipped",
                                        .line = "const u16 1Data[] = {",
                                        .lineNumber = 9,
                                        .key = "1",
                                        .prefix = "p1",
                                        .repaired = "const u16 p1Data[] = {"},
                             RepairCase{.label = "NumbersNeverRepaired",
                                        .line = "                    0x0201, 0x7FFF,",
                                        .lineNumber = 10,
                                        .key = "x",
                                        .prefix = "fx",
                                        .repaired = ""},
                             RepairCase{.label = "RepairedNameNotRepairedAgain",
                                        .line = "const u16 playerData[] = {",
                                        .lineNumber = 9,
                                        .key = "layer",
                                        .prefix = "pl",
                                        .repaired = ""},
                             RepairCase{.label = "LetterBefore",
                                        .line = "xicData",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "DigitBefore",
                                        .line = "0icData",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "UnderscoreBefore",
                                        .line = "_icData",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "HighByteBeforeIsABoundary",
                                        .line = "\xc3icData",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "\xc3picData"},
                             RepairCase{.label = "HighByteAfterIsABoundary",
                                        .line = "icData\xa9",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "picData\xa9"},
                             RepairCase{.label = "AtStartAndEndOfLine",
                                        .line = "icPalette",
                                        .lineNumber = 40,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "picPalette"},
                             RepairCase{.label = "LongerWordAfterSuffix",
                                        .line = "icDatabase ic_WIDTHS icData_",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "NoSuffix",
                                        .line = "int ic = 0;",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "SuffixCaseExact",
                                        .line = "icdata ic_width icDATA",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "KeyCaseExact",
                                        .line = "#define  IC_WIDTH   5",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "LeftmostQualifyingOnly",
                                        .line = "ic icx icData icPalette",
                                        .lineNumber = 7,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "ic icx picData icPalette"},
                             RepairCase{.label = "OverlappingOccurrences",
                                        .line = "aaData",
                                        .lineNumber = 5,
                                        .key = "a",
                                        .prefix = "xa",
                                        .repaired = ""},
                             RepairCase{.label = "EmptyKeyNeverMatches",
                                        .line = "_WIDTH Data",
                                        .lineNumber = 5,
                                        .key = "",
                                        .prefix = "a.",
                                        .repaired = ""},
                             RepairCase{.label = "EmptyLine",
                                        .line = "",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = ""},
                             RepairCase{.label = "SubdirectoryKeyLeavesIdentifiers",
                                        .line = "#define  pic_WIDTH   5",
                                        .lineNumber = 5,
                                        .key = "fx/pic",
                                        .prefix = "gf",
                                        .repaired = ""}),
                         [](const auto& info) { return info.param.label; });

struct CommentCase {
    int n;
    std::string outputName;
    std::string line;
};

void PrintTo(const CommentCase& c, std::ostream* os) {
    *os << c.n << " " << c.outputName;
}

class CommentLineTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(CommentLineTest, ReplacesTheBoxComment) {
    EXPECT_EQ(CommentLine(GetParam().n, GetParam().outputName), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommentLineTest,
    ::testing::Values(
        CommentCase{.n = 1, .outputName = "PIC.H", .line = "// ic.h"},
        CommentCase{.n = 1, .outputName = "NEW.H", .line = "// ew.h"},
        CommentCase{.n = 1, .outputName = "GFX\\PIC.H", .line = "// fx\\pic.h"},
        CommentCase{.n = 1, .outputName = "A", .line = "// "},
        CommentCase{.n = 2, .outputName = "PIC.H", .line = amendo_test::kCommentLines2To4[0]},
        CommentCase{.n = 3, .outputName = "PIC.H", .line = "//"},
        CommentCase{.n = 4, .outputName = "PIC.H", .line = amendo_test::kCommentLines2To4[2]}));

}  // namespace
}  // namespace amendo
