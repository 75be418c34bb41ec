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

TEST_P(TakeCommandTextTest, SkipsLeadingBlanksCutsAtCrOrNulAndUpperCases) {
    CommandText text = TakeCommandText(GetParam().tail);
    EXPECT_EQ(text.typed, GetParam().typed);
    EXPECT_EQ(text.upper, GetParam().upper);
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

struct TailCase {
    std::string line;
    std::string tail;
};

void PrintTo(const TailCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.line);
}

class TailAfterProgramNameTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TailAfterProgramNameTest, KeepsEveryBlankTheUserTyped) {
    EXPECT_EQ(TailAfterProgramName(GetParam().line), GetParam().tail);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, TailAfterProgramNameTest,
    ::testing::Values(TailCase{"amendo", ""}, TailCase{"amendo ", ""},
                      TailCase{"amendo pic.h", "pic.h"},
                      TailCase{"amendo pic.h  new.h", "pic.h  new.h"},
                      TailCase{"amendo  pic.h", " pic.h"}, TailCase{"amendo\tpic.h", "pic.h"},
                      TailCase{"amendo pic.h ", "pic.h "},
                      TailCase{"C:\\tools\\amendo.exe gfx\\pic.h", "gfx\\pic.h"},
                      // A quoted name ends at its closing quote, blanks inside it included.
                      TailCase{"\"C:\\my tools\\amendo.exe\" pic.h", "pic.h"},
                      TailCase{"\"C:\\my tools\\amendo.exe\"pic.h", "pic.h"},
                      TailCase{"\"amendo\"  pic.h", " pic.h"}, TailCase{"\"amendo", ""},
                      // Quotes and backslashes after the name are the user's and stay.
                      TailCase{"amendo \"a b\" c\\\"", "\"a b\" c\\\""},
                      TailCase{"am\"endo x\" pic.h", "x\" pic.h"}, TailCase{"", ""}));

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

INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCommandTextTest,
    ::testing::Values(SplitCase{"Empty", "", 0, {}}, SplitCase{"OneWord", "PIC.H", 1, {"PIC.H"}},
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
                      SplitCase{"HundredAndOneCharactersGiveNoWord", k100 + "C", 0, {}},
                      SplitCase{"BlankAtPosition100EndsWord", k99 + " B", 1, {k99}},
                      SplitCase{"BlankAtPosition101NeverSeen", k100 + " B", 0, {}}),
    [](const auto& info) { return info.param.label; });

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
