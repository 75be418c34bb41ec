#include "line_repair.h"

#include <gtest/gtest.h>

#include <string>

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
                         ::testing::Values(KeyCase{"PIC.H", "ic"}, KeyCase{"NEW.H", "ew"},
                                           KeyCase{"GFX\\PIC.H", "fx\\pic"},
                                           KeyCase{"GFX/PIC.H", "fx/pic"}, KeyCase{"AX.H", "x"},
                                           KeyCase{"A.H", ""}, KeyCase{"ABC", ""},
                                           KeyCase{"Q1Z.H", "1z"}));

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
    std::string key;
    std::string prefix;
    bool found;
    std::string repaired;  // only looked at when found
};

void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.label;
}

class RepairLineTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairLineTest, RepairsTheLeftmostMatchOnly) {
    const RepairCase& c = GetParam();
    std::string repaired = "untouched";
    EXPECT_EQ(RepairLine(c.line, c.key, c.prefix, repaired), c.found);
    if (c.found) {
        EXPECT_EQ(repaired, c.repaired);
    } else {
        EXPECT_EQ(repaired, "untouched");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RepairLineTest,
    ::testing::Values(
        RepairCase{"Define", "#define  ic_WIDTH   5", "ic", "pi", true, "#define  pic_WIDTH   5"},
        RepairCase{"ArrayOpening", "const u16 icData[] = {", "ic", "ne", true,
                   "const u16 necData[] = {"},
        RepairCase{"LeftmostOnly", "ic ic ic", "ic", "pi", true, "pic ic ic"},
        RepairCase{"InsideLongerWord", "basic", "ic", "pi", true, "baspic"},
        RepairCase{"FirstByteMatchesButNotTheRest", "iic", "ic", "pi", true, "ipic"},
        RepairCase{"KeyRunsPastLineEnd", "xi", "ic", "pi", false, ""},
        RepairCase{"UpperCaseNotFound", "#define  IC_WIDTH   5", "ic", "pi", false, ""},
        RepairCase{"EmptyKeyNeverMatches", "anything", "", "pi", false, ""},
        RepairCase{"EmptyLine", "", "ic", "pi", false, ""},
        RepairCase{"FirstXOfARow", "                    0x0201, 0x7FFF,", "x", "ax", true,
                   "                    0ax0201, 0x7FFF,"},
        RepairCase{"BackslashPath", "// fx\\pic.h", "fx\\pic", "gf", true, "// gfx\\pic.h"},
        RepairCase{"OneCharacterPrefix", "// ic.h", "ic", "p", true, "// pc.h"},
        RepairCase{"LineEndBytesKept", "\nic\r", "ic", "pi", true, "\npic\r"}),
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
    ::testing::Values(CommentCase{1, "PIC.H", "// ic.h"}, CommentCase{1, "NEW.H", "// ew.h"},
                      CommentCase{1, "GFX\\PIC.H", "// fx\\pic.h"}, CommentCase{1, "A", "// "},
                      CommentCase{2, "PIC.H", "// by Velmar's LUMICAST program"},
                      CommentCase{3, "PIC.H", "//"},
                      CommentCase{4, "PIC.H",
                                  "// slightly modified by The Copper Newt's AMENDO program :)"}));

}  // namespace
}  // namespace amendo
