#include "command_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace amendo {
namespace {

using namespace std::string_literals;

struct TakeCase {
    std::string tail;
    std::string typed;
    std::string upper;
};

void PrintTo(const TakeCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.tail);
}

class TakeCommandTextTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TakeCommandTextTest, SkipsLeadingBlanksCutsAtCrOrNulAndUpperCasesForShowing) {
    const std::string text = TakeCommandText(GetParam().tail);
    EXPECT_EQ(text, GetParam().typed);
    EXPECT_EQ(UpperCased(text), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(Tails, TakeCommandTextTest,
                         ::testing::Values(TakeCase{"pic.h", "pic.h", "PIC.H"},
                                           TakeCase{"   pic.h new.h", "pic.h new.h", "PIC.H NEW.H"},
                                           TakeCase{"", "", ""}, TakeCase{"    ", "", ""},
                                           TakeCase{"a.h  ", "a.h  ", "A.H  "},
                                           TakeCase{"\tpic.h", "\tpic.h", "\tPIC.H"},
                                           TakeCase{"pic.h\rnew.h", "pic.h", "PIC.H"},
                                           TakeCase{"pic.h\0new.h"s, "pic.h", "PIC.H"},
                                           TakeCase{"azAZ09@[`{~_", "azAZ09@[`{~_", "AZAZ09@[`{~_"},
                                           TakeCase{"\xe4\xb5x", "\xe4\xb5x", "\xe4\xb5X"}));

TEST(JoinArgumentsTest, JoinsWithSingleBlanksKeepingBlanksInsideArguments) {
    const char* none[] = {nullptr};
    const char* two[] = {"pic.h", "new.h"};
    const char* quoted[] = {"pic.h  new.h"};
    const char* withEmpty[] = {"pic.h", "", "new.h"};
    EXPECT_EQ(JoinArguments(std::span<const char* const>(none, 0)), "");
    EXPECT_EQ(JoinArguments(two), "pic.h new.h");
    EXPECT_EQ(JoinArguments(quoted), "pic.h  new.h");
    EXPECT_EQ(JoinArguments(withEmpty), "pic.h  new.h");
}

struct SplitCase {
    std::string label;
    std::string text;
    int count;
    std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.label;
}

class SplitCommandTextTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandTextTest, FillsSlotsInOrder) {
    const SplitCase& c = GetParam();
    CommandWords words = SplitCommandText(c.text);
    EXPECT_EQ(words.count, c.count);
    for (int i = 0; i < kMaxWords; ++i) {
        std::string expected = i < static_cast<int>(c.words.size()) ? c.words[i] : "";
        EXPECT_EQ(words.slots[i], expected) << "slot " << i + 1;
    }
}

const std::string k99(99, 'A');
const std::string k100(100, 'B');
const std::string k150(150, 'C');

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCommandTextTest,
    ::testing::Values(
        SplitCase{"Empty", "", 0, {}}, SplitCase{"OneWord", "PIC.H", 1, {"PIC.H"}},
        SplitCase{"OneCharacter", "A", 1, {"A"}},
        SplitCase{"TwoWords", "PIC.H NEW.H", 2, {"PIC.H", "NEW.H"}},
        SplitCase{"ThreeWords", "A B C", 3, {"A", "B", "C"}},
        SplitCase{"FourthWordIgnored", "A B C D", 3, {"A", "B", "C"}},
        SplitCase{"TwoBlanksGiveEmptyMiddleWord", "A  B", 3, {"A", "", "B"}},
        SplitCase{"ThreeBlanksGiveTwoEmptyWords", "A   B", 3, {"A", "", ""}},
        SplitCase{"FinalBlankBelongsToLastWord", "A ", 1, {"A "}},
        SplitCase{"FinalBlankOfSecondWord", "A B ", 2, {"A", "B "}},
        SplitCase{"TwoFinalBlanksGiveABlankWord", "A  ", 2, {"A", " "}},
        SplitCase{"TabDoesNotSeparate", "A\tB", 1, {"A\tB"}},
        SplitCase{"HundredCharacterWord", k100, 1, {k100}},
        SplitCase{"HundredAndOneCharacterWord", k100 + "C", 1, {k100 + "C"}},
        SplitCase{"BlankAtPosition100EndsWord", k99 + " B", 2, {k99, "B"}},
        SplitCase{"BlankAtPosition101EndsWord", k100 + " B", 2, {k100, "B"}},
        SplitCase{
            "LongWordsEverywhere", k150 + " " + k100 + "  " + k99 + " x", 3, {k150, k100, ""}},
        SplitCase{"LongTextFinalBlank", k150 + " " + k150 + " ", 2, {k150, k150 + " "}}),
    [](const auto& info) { return info.param.label; });

TEST(RequestInTest, OnlyTheExactOptionTextsAskForThem) {
    EXPECT_EQ(RequestIn("--help"), Request::Help);
    EXPECT_EQ(RequestIn("--version"), Request::Version);
    for (const char* text : {"", "--HELP", "--help ", "--help x", "-h", "--versio", "pic.h",
                             "--version pic.h", "-help"}) {
        EXPECT_EQ(RequestIn(text), Request::Rewrite) << text;
    }
}

struct NamesCase {
    std::string label;
    CommandWords words;
    std::string input;
    std::string output;
};

void PrintTo(const NamesCase& c, std::ostream* os) {
    *os << c.label;
}

class NamesFromWordsTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(NamesFromWordsTest, FirstWordIsInputSecondIsOutputOrTheInput) {
    FileNames names = NamesFromWords(GetParam().words);
    EXPECT_EQ(names.input, GetParam().input);
    EXPECT_EQ(names.output, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Words, NamesFromWordsTest,
    ::testing::Values(NamesCase{"OneWord", {{"PIC.H", "", ""}, 1}, "PIC.H", "PIC.H"},
                      NamesCase{"TwoWords", {{"PIC.H", "NEW.H", ""}, 2}, "PIC.H", "NEW.H"},
                      NamesCase{"ThirdWordOnlySelects", {{"A", "B", "C"}, 3}, "A", "B"},
                      NamesCase{"EmptySecondWord", {{"A", "", "C"}, 3}, "A", "A"}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace amendo
