#include "command_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace amendo {
namespace {

using namespace std::string_literals;

// `typed` is the tail after skipping and cutting, with its case kept; `upper` is that same text as
// shown to the user.
struct TakeCase {
    std::string tail;
    std::string typed;
    std::string upper;
};

// Googletest finds this by the parameter's type. PrintToString quotes and escapes the text, so a
// NUL, CR or tab in a tail stays visible in a failure message.
void PrintTo(const TakeCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.tail);
}

class TakeCommandTextTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TakeCommandTextTest, SkipsLeadingBlanksCutsAtCrOrNulAndUpperCasesForShowing) {
    const std::string text = TakeCommandText(GetParam().tail);
    EXPECT_EQ(text, GetParam().typed);
    EXPECT_EQ(UpperCased(text), GetParam().upper);
}

// Only leading blanks are skipped: a leading tab and trailing blanks stay. The NUL case needs the
// s suffix, because a plain literal would end at the NUL and test nothing but "pic.h". The
// characters @ [ ` { are the direct neighbours of A-Z and a-z and catch a range that is off by
// one; the bytes above 127 must pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Tails, TakeCommandTextTest,
    ::testing::Values(
        TakeCase{.tail = "pic.h", .typed = "pic.h", .upper = "PIC.H"},
        TakeCase{.tail = "   pic.h new.h", .typed = "pic.h new.h", .upper = "PIC.H NEW.H"},
        TakeCase{.tail = "", .typed = "", .upper = ""},
        TakeCase{.tail = "    ", .typed = "", .upper = ""},
        TakeCase{.tail = "a.h  ", .typed = "a.h  ", .upper = "A.H  "},
        TakeCase{.tail = "\tpic.h", .typed = "\tpic.h", .upper = "\tPIC.H"},
        TakeCase{.tail = "pic.h\rnew.h", .typed = "pic.h", .upper = "PIC.H"},
        TakeCase{.tail = "pic.h\0new.h"s, .typed = "pic.h", .upper = "PIC.H"},
        TakeCase{.tail = "azAZ09@[`{~_", .typed = "azAZ09@[`{~_", .upper = "AZAZ09@[`{~_"},
        TakeCase{.tail = "\xe4\xb5x", .typed = "\xe4\xb5x", .upper = "\xe4\xb5X"}));

// An empty argument still gets its separators, so "pic.h", "", "new.h" joins to the same text as
// the single argument "pic.h  new.h", with two blanks.
TEST(JoinArgumentsTest, JoinsWithSingleBlanksKeepingBlanksInsideArguments) {
    // An array cannot have zero elements, so this one holds a null that the span of length 0 keeps
    // out of reach.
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

// Just one blank or tab after the name is dropped, and the rest is kept because further blanks
// matter when the tail is split.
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

// The typed line wins over the split words whenever the system keeps one.
TEST(CommandTailTest, TakesTheTypedLineWhereThereIsOneAndTheJoinedWordsElsewhere) {
    const char* words[] = {"pic.h", "new.h"};
    EXPECT_EQ(CommandTail(std::nullopt, words), "pic.h new.h");
    EXPECT_EQ(CommandTail(std::string("amendo  pic.h   new.h"), words), " pic.h   new.h");
    EXPECT_EQ(CommandTail(std::string("amendo"), words), "");
}

// `words` lists the expected slots from the first on and may be shorter than the slots. `count` is
// stated separately because an empty slot can be an empty word or an unused one.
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
    // Every slot is compared, those past the listed words against an empty string, so leftovers in
    // unused slots fail too.
    for (int i = 0; i < kMaxWords; ++i) {
        std::string expected = i < static_cast<int>(c.words.size()) ? c.words[i] : "";
        EXPECT_EQ(words.slots[i], expected) << "slot " << i + 1;
    }
}

// Lengths just below, at and well above 100, each with its own letter, so a cut or misplaced word
// shows where it came from.
const std::string k99(99, 'A');
const std::string k100(100, 'B');
const std::string k150(150, 'C');

// Each blank ends a word, except a blank that is the last character, which joins the word being
// read. So "A   B" gives "A", "" and "", and B is dropped because three words are already found;
// "A  " gives "A" and then " ". Words around 100 characters must come through whole. The labels
// become test names, so they have to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitCommandTextTest,
    ::testing::Values(
        SplitCase{.label = "Empty", .text = "", .count = 0, .words = {}},
        SplitCase{.label = "OneWord", .text = "PIC.H", .count = 1, .words = {"PIC.H"}},
        SplitCase{.label = "OneCharacter", .text = "A", .count = 1, .words = {"A"}},
        SplitCase{
            .label = "TwoWords", .text = "PIC.H NEW.H", .count = 2, .words = {"PIC.H", "NEW.H"}},
        SplitCase{.label = "ThreeWords", .text = "A B C", .count = 3, .words = {"A", "B", "C"}},
        SplitCase{
            .label = "FourthWordIgnored", .text = "A B C D", .count = 3, .words = {"A", "B", "C"}},
        SplitCase{.label = "TwoBlanksGiveEmptyMiddleWord",
                  .text = "A  B",
                  .count = 3,
                  .words = {"A", "", "B"}},
        SplitCase{.label = "ThreeBlanksGiveTwoEmptyWords",
                  .text = "A   B",
                  .count = 3,
                  .words = {"A", "", ""}},
        SplitCase{
            .label = "FinalBlankBelongsToLastWord", .text = "A ", .count = 1, .words = {"A "}},
        SplitCase{
            .label = "FinalBlankOfSecondWord", .text = "A B ", .count = 2, .words = {"A", "B "}},
        SplitCase{.label = "TwoFinalBlanksGiveABlankWord",
                  .text = "A  ",
                  .count = 2,
                  .words = {"A", " "}},
        SplitCase{.label = "TabDoesNotSeparate", .text = "A\tB", .count = 1, .words = {"A\tB"}},
        SplitCase{.label = "HundredCharacterWord", .text = k100, .count = 1, .words = {k100}},
        SplitCase{.label = "HundredAndOneCharacterWord",
                  .text = k100 + "C",
                  .count = 1,
                  .words = {k100 + "C"}},
        SplitCase{.label = "BlankAtPosition100EndsWord",
                  .text = k99 + " B",
                  .count = 2,
                  .words = {k99, "B"}},
        SplitCase{.label = "BlankAtPosition101EndsWord",
                  .text = k100 + " B",
                  .count = 2,
                  .words = {k100, "B"}},
        SplitCase{.label = "LongWordsEverywhere",
                  .text = k150 + " " + k100 + "  " + k99 + " x",
                  .count = 3,
                  .words = {k150, k100, ""}},
        SplitCase{.label = "LongTextFinalBlank",
                  .text = k150 + " " + k150 + " ",
                  .count = 2,
                  .words = {k150, k150 + " "}}),
    [](const auto& info) { return info.param.label; });

// The whole text has to match, case included: a trailing blank or a further word makes it an
// ordinary rewrite. Since "--HELP" is no option, the text must be looked at before it is
// upper-cased.
TEST(RequestInTest, OnlyTheExactOptionTextsAskForThem) {
    EXPECT_EQ(RequestIn("--help"), Request::Help);
    EXPECT_EQ(RequestIn("--version"), Request::Version);
    for (const char* text : {"", "--HELP", "--help ", "--help x", "-h", "--versio", "pic.h",
                             "--version pic.h", "-help"}) {
        EXPECT_EQ(RequestIn(text), Request::Rewrite) << text;
    }
}

// The initialisers below give the slots first and then the count, which relies on the member order
// of CommandWords.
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

// The output falls back to the input when the second slot is empty, whatever the count: "A", "",
// "C" with count 3 still gives A for both. A third word never becomes a name.
INSTANTIATE_TEST_SUITE_P(Words, NamesFromWordsTest,
                         ::testing::Values(NamesCase{.label = "OneWord",
                                                     .words = {{"PIC.H", "", ""}, 1},
                                                     .input = "PIC.H",
                                                     .output = "PIC.H"},
                                           NamesCase{.label = "TwoWords",
                                                     .words = {{"PIC.H", "NEW.H", ""}, 2},
                                                     .input = "PIC.H",
                                                     .output = "NEW.H"},
                                           NamesCase{.label = "ThirdWordOnlySelects",
                                                     .words = {{"A", "B", "C"}, 3},
                                                     .input = "A",
                                                     .output = "B"},
                                           NamesCase{.label = "EmptySecondWord",
                                                     .words = {{"A", "", "C"}, 3},
                                                     .input = "A",
                                                     .output = "A"}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace amendo
