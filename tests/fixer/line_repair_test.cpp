#include "line_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "amendo_texts.h"

namespace amendo {
namespace {

// The characters @ and [ lie directly outside A to Z, and ` and { directly outside a to z, so a
// range that is off by one shows up here. The two bytes above 0x7F are a capital and a small
// umlaut in Latin-1; they must stay different, which rules out lower-casing by locale.
TEST(LowerCasedTest, ChangesOnlyAToZ) {
    EXPECT_EQ(LowerCased("AZaz@[`{09_\\\xc4\xe4"), "azaz@[`{09_\\\xc4\xe4");
}

// Each path carries both answers, so the Windows rules are tested on every platform and the other
// way round.
struct FileNameCase {
    std::string path;
    std::string posix;    // the file-name part where only the slash separates
    std::string windows;  // and where the backslash and a drive's colon do too
};

// The path alone identifies a row, as no path occurs twice in the table.
void PrintTo(const FileNameCase& c, std::ostream* os) {
    *os << c.path;
}

class FileNamePartTest : public ::testing::TestWithParam<FileNameCase> {};

// The style is passed explicitly in both calls; the result must not depend on the system the test
// runs on.
TEST_P(FileNamePartTest, FollowsTheLastDirectorySeparator) {
    EXPECT_EQ(FileNamePart(GetParam().path, PathStyle::Posix), GetParam().posix);
    EXPECT_EQ(FileNamePart(GetParam().path, PathStyle::Windows), GetParam().windows);
}

// The last separator counts, whichever kind it is: a/b\pic.h gives b\pic.h for Posix but pic.h for
// Windows. A colon separates on Windows when a single drive letter stands before it, so c:pic.h is
// split and ab:pic.h is not. A path that ends in a slash has an empty file name, and so does an
// empty path; neither is an error here.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileNamePartTest,
    ::testing::Values(FileNameCase{.path = "pic.h", .posix = "pic.h", .windows = "pic.h"},
                      FileNameCase{.path = "gfx/pic.h", .posix = "pic.h", .windows = "pic.h"},
                      FileNameCase{.path = "/a/b.c/pic.h", .posix = "pic.h", .windows = "pic.h"},
                      FileNameCase{.path = "gfx\\pic.h", .posix = "gfx\\pic.h", .windows = "pic.h"},
                      FileNameCase{.path = "a\\b/pic.h", .posix = "pic.h", .windows = "pic.h"},
                      FileNameCase{.path = "a/b\\pic.h", .posix = "b\\pic.h", .windows = "pic.h"},
                      FileNameCase{.path = "c:pic.h", .posix = "c:pic.h", .windows = "pic.h"},
                      FileNameCase{
                          .path = "c:\\gfx\\pic.h", .posix = "c:\\gfx\\pic.h", .windows = "pic.h"},
                      FileNameCase{.path = "ab:pic.h", .posix = "ab:pic.h", .windows = "ab:pic.h"},
                      FileNameCase{.path = "gfx/", .posix = "", .windows = ""},
                      FileNameCase{.path = "", .posix = "", .windows = ""}));

struct KeyCase {
    std::string inputName;
    // Part of the input, because GFX\PIC.H is one long file name for Posix and a directory with a
    // file for Windows.
    PathStyle style;
    // Lower case, whatever the case of the input name. It may be empty.
    std::string key;
};

// The style is printed because GFX\PIC.H appears once for each style and the name alone would not
// tell the two rows apart.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.inputName << (c.style == PathStyle::Windows ? " (Windows)" : "");
}

class SearchKeyTest : public ::testing::TestWithParam<KeyCase> {};

// PIC.H loses the P in front and the .H behind, and the remaining IC becomes ic. The directory is
// taken off first, so GFX/PIC.H gives the same key. With Posix rules GFX\PIC.H is a single name:
// without G and .H it leaves fx\pic, backslash included.
TEST_P(SearchKeyTest, DropsFirstAndLastTwoCharactersOfTheFileNameAndLowerCases) {
    EXPECT_EQ(SearchKey(GetParam().inputName, GetParam().style), GetParam().key);
}

// The last two characters go whatever they are, with no check for an extension: ABC loses A and BC
// and leaves nothing. Three characters are therefore the shortest name accepted, and A.H and ABC
// give an empty key rather than a failure. RepairLine has to cope with that empty key.
INSTANTIATE_TEST_SUITE_P(
    Names, SearchKeyTest,
    ::testing::Values(KeyCase{.inputName = "PIC.H", .style = PathStyle::Posix, .key = "ic"},
                      KeyCase{.inputName = "NEW.H", .style = PathStyle::Posix, .key = "ew"},
                      KeyCase{.inputName = "GFX/PIC.H", .style = PathStyle::Posix, .key = "ic"},
                      KeyCase{
                          .inputName = "GFX\\PIC.H", .style = PathStyle::Posix, .key = "fx\\pic"},
                      KeyCase{.inputName = "GFX\\PIC.H", .style = PathStyle::Windows, .key = "ic"},
                      KeyCase{.inputName = "C:PIC.H", .style = PathStyle::Windows, .key = "ic"},
                      KeyCase{.inputName = "AX.H", .style = PathStyle::Posix, .key = "x"},
                      KeyCase{.inputName = "A.H", .style = PathStyle::Posix, .key = ""},
                      KeyCase{.inputName = "GFX/A.H", .style = PathStyle::Posix, .key = ""},
                      KeyCase{.inputName = "ABC", .style = PathStyle::Posix, .key = ""},
                      KeyCase{.inputName = "Q1Z.H", .style = PathStyle::Posix, .key = "1z"}));

// Holds the names below the three-character minimum, counted after the directory is removed.
class ShortInputNameTest : public ::testing::TestWithParam<std::string> {};

// GFX/AB has six characters, but its file name AB has two, one fewer than SearchKey must drop.
// LONG/DIRECTORY/ leaves no file name at all. The rows separate directories with a slash, which
// both styles accept, so the omitted style argument makes no difference to the outcome.
TEST_P(ShortInputNameTest, HasNoKeyAndFails) {
    try {
        SearchKey(GetParam());
        // Reached if SearchKey returns normally; without it, a missing exception would let the
        // test pass.
        FAIL() << "no failure";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.kind(), FailureKind::IllegalFunctionCall);
    }
}

// A long path does not make a short file name long enough.
INSTANTIATE_TEST_SUITE_P(Names, ShortInputNameTest,
                         ::testing::Values("", "A", "AB", "GFX/AB", "LONG/DIRECTORY/", "/A"));

// The prefix overlaps the key by one character: PIC.H has the prefix pi and the key ic, and both
// contain the i. That is why a repair replaces the key's first byte instead of inserting in front
// of it.
TEST(RepairPrefixTest, FirstTwoCharactersOfTheFileNameLowerCased) {
    EXPECT_EQ(RepairPrefix("PIC.H", PathStyle::Posix), "pi");
    EXPECT_EQ(RepairPrefix("NEW.H", PathStyle::Posix), "ne");
    EXPECT_EQ(RepairPrefix("1A.H", PathStyle::Posix), "1a");
    // Unlike SearchKey, a name shorter than two characters is accepted and gives a shorter prefix.
    EXPECT_EQ(RepairPrefix("A", PathStyle::Posix), "a");
    EXPECT_EQ(RepairPrefix("GFX/PIC.H", PathStyle::Posix), "pi");
    // The backslash belongs to the name under Posix rules, so the first two characters come from
    // GFX; the Windows call below takes them from PIC.
    EXPECT_EQ(RepairPrefix("GFX\\PIC.H", PathStyle::Posix), "gf");
    EXPECT_EQ(RepairPrefix("GFX\\PIC.H", PathStyle::Windows), "pi");
}

// The stem the repaired names begin with, and whether the converters would
// call it a valid one.
struct StemCase {
    // Its first byte is dropped when the stem is built; the rest is kept unchanged.
    std::string key;
    std::string prefix;
    // The prefix followed by the key from its second byte on: ne and ic give nec.
    std::string stem;
    // What IsIdentifierStem must answer for this stem.
    bool identifier;
};

// Key and prefix are both needed to name a row, since the key ic is paired with several prefixes.
void PrintTo(const StemCase& c, std::ostream* os) {
    *os << c.key << " " << c.prefix;
}

class RepairedStemTest : public ::testing::TestWithParam<StemCase> {};

// The name for the prefix and the name for the key need not be the same, so the shared letter may
// differ: ic with ne becomes nec, and the i disappears. A one-character prefix makes the stem no
// longer than the key, as p and ic give pc.
TEST_P(RepairedStemTest, PrefixTakesThePlaceOfTheKeysFirstByte) {
    const StemCase& c = GetParam();
    EXPECT_EQ(RepairedStem(c.key, c.prefix), c.stem);
    // Judges the expected stem from the table, not the one just computed, so an error in
    // RepairedStem does not blur the result of this check.
    EXPECT_EQ(IsIdentifierStem(c.stem), c.identifier);
}

// Letters, digits and underscores are accepted, but not a digit in first place: __9 passes and 1pc
// does not. A hyphen, a dot or a byte above 0x7F makes the stem invalid, as does an empty stem. An
// empty key gives an empty stem even with the prefix a., because there is no first byte for the
// prefix to replace.
INSTANTIATE_TEST_SUITE_P(
    Stems, RepairedStemTest,
    ::testing::Values(
        StemCase{.key = "ic", .prefix = "pi", .stem = "pic", .identifier = true},
        StemCase{.key = "ic", .prefix = "ne", .stem = "nec", .identifier = true},
        StemCase{.key = "x", .prefix = "ax", .stem = "ax", .identifier = true},
        StemCase{.key = "ic", .prefix = "p", .stem = "pc", .identifier = true},
        StemCase{.key = "_9", .prefix = "__", .stem = "__9", .identifier = true},
        StemCase{.key = "y-pic", .prefix = "my", .stem = "my-pic", .identifier = false},
        StemCase{.key = "ic", .prefix = "b.", .stem = "b.c", .identifier = false},
        StemCase{.key = "ic", .prefix = "1p", .stem = "1pc", .identifier = false},
        StemCase{.key = "c\xe9", .prefix = "ca", .stem = "ca\xe9", .identifier = false},
        StemCase{.key = "", .prefix = "a.", .stem = "", .identifier = false}));

// A row describes one call of RepairLine and serves two tests: the repair itself, and a second run
// over its result.
struct RepairCase {
    // Becomes the last part of the test name, so it must be unique in the table and made of
    // letters, digits or underscores.
    std::string label;
    std::string line;
    long lineNumber;
    // Compared with exact case, so the key ic does not find IC_WIDTH.
    std::string key;
    // May be one character or more than two. The key's first byte is still the one byte replaced:
    // prefix cab on ab_WIDTH gives cabb_WIDTH.
    std::string prefix;
    std::string repaired;  // empty: the line has no place to repair
};

void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.label;
}

class RepairLineTest : public ::testing::TestWithParam<RepairCase> {};

// An empty expected text stands for a false return value, so this table cannot describe a repair
// that yields an empty line.
TEST_P(RepairLineTest, RepairsOnlyWhereARepairIsMeant) {
    const RepairCase& c = GetParam();
    // A marker that shows whether RepairLine wrote to its output. When nothing is repaired, the
    // caller's string must keep its old value.
    std::string repaired = "untouched";
    EXPECT_EQ(RepairLine(c.line, c.lineNumber, c.key, c.prefix, repaired), !c.repaired.empty());
    EXPECT_EQ(repaired, c.repaired.empty() ? "untouched" : c.repaired);
}

// amendo run again on its own output changes nothing: from line 5 on a
// repaired line has no place left to repair.
TEST_P(RepairLineTest, RepairingTheResultAgainChangesNothing) {
    const RepairCase& c = GetParam();
    if (c.repaired.empty() || c.lineNumber == 1) return;
    std::string again = "untouched";
    // A repaired name is protected by its own prefix: in picData the key ic now follows a letter
    // and no longer starts an identifier. The second result is printed if one is produced after
    // all.
    EXPECT_FALSE(RepairLine(c.repaired, c.lineNumber, c.key, c.prefix, again)) << again;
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
                             // From line 5: every qualifying place, not only the first.
                             RepairCase{.label = "EveryQualifyingPlace",
                                        .line = "ic icx icData icPalette",
                                        .lineNumber = 7,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "ic icx picData picPalette"},
                             RepairCase{.label = "DefineBuiltFromBothDefines",
                                        .line = "#define  ic_PIXELS  (ic_WIDTH * ic_HEIGHT)",
                                        .lineNumber = 7,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "#define  ic_PIXELS  (pic_WIDTH * pic_HEIGHT)"},
                             RepairCase{.label = "SameNameTwice",
                                        .line = "icData,icData",
                                        .lineNumber = 5,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "picData,picData"},
                             RepairCase{.label = "OneCharacterPrefixEverywhere",
                                        .line = "x_WIDTH*x_HEIGHT",
                                        .lineNumber = 5,
                                        .key = "x",
                                        .prefix = "a",
                                        .repaired = "a_WIDTH*a_HEIGHT"},
                             RepairCase{.label = "LongerPrefixEverywhere",
                                        .line = "{ ab_WIDTH, abData, ab_HEIGHT }",
                                        .lineNumber = 30,
                                        .key = "ab",
                                        .prefix = "cab",
                                        .repaired = "{ cabb_WIDTH, cabbData, cabb_HEIGHT }"},
                             // Line 1 keeps its rule: one repair, at the leftmost match.
                             RepairCase{.label = "LineOneOnlyOnce",
                                        .line = "// ic.h icData",
                                        .lineNumber = 1,
                                        .key = "ic",
                                        .prefix = "pi",
                                        .repaired = "// pic.h icData"},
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
                             RepairCase{.label = "BackslashKeyLeavesIdentifiers",
                                        .line = "#define  pic_WIDTH   5",
                                        .lineNumber = 5,
                                        .key = "fx\\pic",
                                        .prefix = "gf",
                                        .repaired = ""}),
                         [](const auto& info) { return info.param.label; });

// One generated comment line, chosen by its number and the name of the output file.
struct CommentCase {
    // Line number in the header, counted from 1; the table covers 1 to 4.
    int n;
    std::string outputName;
    std::string line;
};

// The number is printed with the name because PIC.H occurs with each of the four line numbers.
void PrintTo(const CommentCase& c, std::ostream* os) {
    *os << c.n << " " << c.outputName;
}

class CommentLineTest : public ::testing::TestWithParam<CommentCase> {};

// The style is left to its default. The rows use slashes or no separator at all, so either style
// gives the same line.
TEST_P(CommentLineTest, ReplacesTheBoxComment) {
    EXPECT_EQ(CommentLine(GetParam().n, GetParam().outputName), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommentLineTest,
    ::testing::Values(
        CommentCase{.n = 1, .outputName = "PIC.H", .line = "// ic.h"},
        CommentCase{.n = 1, .outputName = "NEW.H", .line = "// ew.h"},
        CommentCase{.n = 1, .outputName = "GFX/PIC.H", .line = "// ic.h"},
        CommentCase{.n = 1, .outputName = "/TMP/OUT.H", .line = "// ut.h"},
        CommentCase{.n = 1, .outputName = "A", .line = "// "},
        CommentCase{.n = 1, .outputName = "GFX/", .line = "// "},
        CommentCase{.n = 2, .outputName = "PIC.H", .line = amendo_test::kCommentLines2To4[0]},
        CommentCase{.n = 3, .outputName = "PIC.H", .line = "//"},
        CommentCase{.n = 4, .outputName = "PIC.H", .line = amendo_test::kCommentLines2To4[2]}));

// Stands outside the table because its rows have no field for a style. GoogleTest puts the
// instantiation name Lines before the parameterised suite, so sharing the suite name causes no
// clash.
TEST(CommentLineTest, BackslashSeparatesOnlyOnWindows) {
    // The whole text is one file name here, so the character dropped is the G of the directory,
    // not the P.
    EXPECT_EQ(CommentLine(1, "GFX\\PIC.H", PathStyle::Posix), "// fx\\pic.h");
    EXPECT_EQ(CommentLine(1, "GFX\\PIC.H", PathStyle::Windows), "// ic.h");
    // The drive letter and its colon are removed before the first character is dropped; otherwise
    // the line would begin with the colon.
    EXPECT_EQ(CommentLine(1, "C:PIC.H", PathStyle::Windows), "// ic.h");
}

}  // namespace
}  // namespace amendo
