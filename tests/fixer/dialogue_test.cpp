/*
 * Checks what the user sees and what the program decides in its console dialogue: the opening
 * messages, the warning about unusable names and the question before overwriting. Each function
 * writes to a string stream standing in for the console, and the whole text is compared, so a
 * missing or an extra line fails. The question also takes its keys from a scripted source, which
 * lets a test count how many were read. Most checks run over tables of cases, where a new case
 * needs only a new entry.
 */
#include "dialogue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "amendo_texts.h"

namespace amendo {
namespace {

using amendo_test::FileNameLines;
using amendo_test::kFullBanner;
using amendo_test::kShortBanner;

// One row of the opening table: the word count goes in, and the returned step and the complete
// console text must both match.
struct OpeningCase {
    int wordCount;
    NextStep step;
    std::string shown;
};

void PrintTo(const OpeningCase& c, std::ostream* os) {
    *os << c.wordCount << " words";
}

class OpeningMessagesTest : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(OpeningMessagesTest, PrintsTheCaseForTheWordCount) {
    std::ostringstream console;
    // The names are the same for every count, so a difference in the result can come only from the
    // count. This call also fills the stream that the next check reads.
    EXPECT_EQ(ShowOpeningMessages(GetParam().wordCount, {"PIC.H", "NEW.H"}, console),
              GetParam().step);
    EXPECT_EQ(console.str(), GetParam().shown);
}

// Each count has its own mix of banner, names and next step. With 0 words the run ends after the
// error and no names are shown; with 1 the short banner and the names appear and the rewrite
// follows; with 2 nothing is printed; with 3 the full banner and the names appear and the user is
// asked first.
INSTANTIATE_TEST_SUITE_P(
    WordCounts, OpeningMessagesTest,
    ::testing::Values(OpeningCase{.wordCount = 0,
                                  .step = NextStep::EndNotEnoughArguments,
                                  .shown = kFullBanner + "ERROR #1 - not enough arguments!\n"},
                      OpeningCase{.wordCount = 1,
                                  .step = NextStep::Rewrite,
                                  .shown = kShortBanner + FileNameLines("PIC.H", "NEW.H")},
                      OpeningCase{.wordCount = 2, .step = NextStep::Rewrite, .shown = ""},
                      OpeningCase{.wordCount = 3,
                                  .step = NextStep::AskFirst,
                                  .shown = kFullBanner + FileNameLines("PIC.H", "NEW.H")}));

// The expected text is written out here to pin the space after each colon, which has to stay even
// when no name follows it.
TEST(OpeningMessagesTest, EmptyNameLeavesTheLabelAlone) {
    std::ostringstream console;
    ShowOpeningMessages(1, {"", ""}, console);
    EXPECT_EQ(console.str(), kShortBanner + " Input file: \nOutput file: \n\n");
}

// Names reach the console from the command line, so on a terminal they get
// the same visible form as header lines: a name cannot drive the terminal.
TEST(OpeningMessagesTest, ControlBytesInNamesAreVisibleOnATerminal) {
    // The first name holds the escape sequence that clears a terminal's screen. The second mixes a
    // delete byte, a tab and a control byte, of which the tab alone is to be left as it is.
    const FileNames names{"i\x1b[2J.h", "o\x7f\t\x01.h"};
    std::ostringstream terminal;
    ShowOpeningMessages(3, names, terminal, ConsoleKind::Terminal);
    // Escape turns into "^[" and the name's own "[" follows it, which gives "^[[2J". The letters
    // are in upper case here and in the piped form, so that change does not depend on the kind of
    // console.
    EXPECT_EQ(terminal.str(), kFullBanner + FileNameLines("I^[[2J.H", "O^?\t^A.H"));
    std::ostringstream pipe;
    // A file or pipe gets the raw bytes, so output that is captured keeps the exact name.
    ShowOpeningMessages(3, names, pipe, ConsoleKind::FileOrPipe);
    EXPECT_EQ(pipe.str(), kFullBanner + FileNameLines("I\x1b[2J.H", "O\x7f\t\x01.H"));
}

// The text also serves as the expected result for a file or pipe, where nothing may change.
struct ShownCase {
    std::string text;
    std::string onTerminal;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.onTerminal;
}

class ShownOnTerminalTest : public ::testing::TestWithParam<ShownCase> {};

// The conversion is checked directly and through the function that chooses by console kind, so a
// wrong choice there fails even when the conversion itself is right.
TEST_P(ShownOnTerminalTest, ControlBytesBecomeCaretAndLetter) {
    EXPECT_EQ(ShownOnTerminal(GetParam().text), GetParam().onTerminal);
    EXPECT_EQ(ShownOn(ConsoleKind::Terminal, GetParam().text), GetParam().onTerminal);
    EXPECT_EQ(ShownOn(ConsoleKind::FileOrPipe, GetParam().text), GetParam().text);
}

// The letter after the caret is the control byte with bit 0x40 flipped: 0x01 gives 0x41, "A"; 0x1b
// gives 0x5b, "["; 0x7f gives 0x3f, "?". Tab is the exception and stays. The last row guards the
// edges: "~" is 0x7e, just below delete, and bytes from 0x80 up are not control bytes here, even
// where a signed char makes them negative.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ShownOnTerminalTest,
    ::testing::Values(ShownCase{.text = "plain name.h", .onTerminal = "plain name.h"},
                      ShownCase{.text = "\x01\x1a\x1b\x1f", .onTerminal = "^A^Z^[^_"},
                      ShownCase{.text = "a\x7f", .onTerminal = "a^?"},
                      ShownCase{.text = "tab\tstays", .onTerminal = "tab\tstays"},
                      ShownCase{.text = "\x80\xe9~ ", .onTerminal = "\x80\xe9~ "}));

struct NamesWarningCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within the table.
    std::string label;
    FileNames names;
    std::string warning;  // empty: none
};

void PrintTo(const NamesWarningCase& c, std::ostream* os) {
    *os << c.label;
}

class RepairedNamesWarningTest : public ::testing::TestWithParam<NamesWarningCase> {};

// Comparing the whole stream also proves silence: where the expected warning is empty, not one
// byte may be written.
TEST_P(RepairedNamesWarningTest, WarnsWhenTheNamesAreNoCIdentifiers) {
    std::ostringstream diagnostics;
    WarnAboutRepairedNames(GetParam().names, diagnostics);
    EXPECT_EQ(diagnostics.str(), GetParam().warning);
}

// In the warned cases with two different names, the first two characters of the output name
// replace the first two of the input's: "pic" with "b." gives "b.c", and "pic" with "1p" gives
// "1pc". A dot, a dash or a leading digit then spoils the identifier. When both names are equal,
// the warning mentions the name once. A directory in front of the name does not count, so
// "gfx/pic.h" brings no warning.
INSTANTIATE_TEST_SUITE_P(
    Names, RepairedNamesWarningTest,
    ::testing::Values(
        NamesWarningCase{.label = "ValidNames", .names = {"pic.h", "pic.h"}, .warning = ""},
        NamesWarningCase{
            .label = "ValidInASubdirectory", .names = {"pic.h", "gfx/pic.h"}, .warning = ""},
        NamesWarningCase{.label = "DashInTheName",
                         .names = {"my-pic.h", "my-pic.h"},
                         .warning = "amendo: warning: my-pic.h gives the names my-pic_WIDTH, "
                                    "my-pic_HEIGHT, my-picData, my-picPalette, which are not "
                                    "valid C identifiers\n"},
        NamesWarningCase{.label = "ShortOutputNameGivesADot",
                         .names = {"pic.h", "b.h"},
                         .warning = "amendo: warning: pic.h and b.h give the names b.c_WIDTH, "
                                    "b.c_HEIGHT, b.cData, b.cPalette, which are not valid C "
                                    "identifiers\n"},
        NamesWarningCase{.label = "DigitFirst",
                         .names = {"pic.h", "1pic.h"},
                         .warning = "amendo: warning: pic.h and 1pic.h give the names 1pc_WIDTH, "
                                    "1pc_HEIGHT, 1pcData, 1pcPalette, which are not valid C "
                                    "identifiers\n"},
        // Nothing is repaired with an empty key, and a name without a key
        // fails in the rewrite.
        NamesWarningCase{.label = "EmptyKey", .names = {"a.h", "b-c.h"}, .warning = ""},
        NamesWarningCase{.label = "NoKey", .names = {"gfx/ab", "x-y.h"}, .warning = ""},
        // The rewrite refuses these names at once.
        NamesWarningCase{
            .label = "ControlByte", .names = {"p\x1b-c.h", "p\x1b-c.h"}, .warning = ""},
        NamesWarningCase{.label = "Wildcard", .names = {"p-*.h", "p-*.h"}, .warning = ""}),
    [](const auto& info) { return info.param.label; });

struct AskCase {
    std::string label;
    // Each entry is one key press, which may be several bytes long, as a cursor key is.
    std::vector<std::string> keys;
    Answer answer;
    // How often the user is reminded, which is once for each key that is neither yes nor no.
    int pleaseLines;
    std::size_t keysRead;
};

void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.label;
}

class AskOverwriteTest : public ::testing::TestWithParam<AskCase> {};

TEST_P(AskOverwriteTest, WaitsForYesOrNo) {
    const AskCase& c = GetParam();
    // Counts the keys handed out. The source captures it by reference, so its final value can be
    // checked after the call.
    std::size_t next = 0;
    KeySource keys = [&]() -> std::optional<std::string> {
        // The end of input is reported without advancing the count, so asking again gives the same
        // result and keysRead counts real keys only.
        if (next == c.keys.size()) return std::nullopt;
        return c.keys[next++];
    };
    std::ostringstream console;
    EXPECT_EQ(AskOverwrite("NEW.H", keys, console), c.answer);
    // The warning is expected once, at the start; a rejected key adds only the reminder and does
    // not repeat the question.
    std::string expected = amendo_test::Warning("NEW.H");
    for (int i = 0; i < c.pleaseLines; ++i) expected += amendo_test::kPleaseType;
    EXPECT_EQ(console.str(), expected);
    EXPECT_EQ(next, c.keysRead) << "keys after the answer must stay unread";
}

// The keys "\n", "\r", "N" give two reminders and then a refusal, with three keys read. "yes" is
// rejected although it starts with "y", so the whole key has to match, not its first byte. In the
// "y", "n" case the second key must stay unread. Input that ends is an answer of its own, distinct
// from a refusal, whether or not other keys came before it.
INSTANTIATE_TEST_SUITE_P(Keys, AskOverwriteTest,
                         ::testing::Values(AskCase{.label = "LowerY",
                                                   .keys = {"y", "n"},
                                                   .answer = Answer::GoOn,
                                                   .pleaseLines = 0,
                                                   .keysRead = 1},
                                           AskCase{.label = "UpperY",
                                                   .keys = {"Y"},
                                                   .answer = Answer::GoOn,
                                                   .pleaseLines = 0,
                                                   .keysRead = 1},
                                           AskCase{.label = "LowerN",
                                                   .keys = {"n", "y"},
                                                   .answer = Answer::Decline,
                                                   .pleaseLines = 0,
                                                   .keysRead = 1},
                                           AskCase{.label = "UpperN",
                                                   .keys = {"N"},
                                                   .answer = Answer::Decline,
                                                   .pleaseLines = 0,
                                                   .keysRead = 1},
                                           AskCase{.label = "OtherKeyThenY",
                                                   .keys = {"x", "y"},
                                                   .answer = Answer::GoOn,
                                                   .pleaseLines = 1,
                                                   .keysRead = 2},
                                           AskCase{.label = "LineEndIsAnOtherKey",
                                                   .keys = {"\n", "\r", "N"},
                                                   .answer = Answer::Decline,
                                                   .pleaseLines = 2,
                                                   .keysRead = 3},
                                           AskCase{.label = "CursorKeyIsOneOtherKey",
                                                   .keys = {"\x1b[A", "n"},
                                                   .answer = Answer::Decline,
                                                   .pleaseLines = 1,
                                                   .keysRead = 2},
                                           AskCase{.label = "WordYesIsNotY",
                                                   .keys = {"yes", "Y"},
                                                   .answer = Answer::GoOn,
                                                   .pleaseLines = 1,
                                                   .keysRead = 2},
                                           AskCase{.label = "NoInput",
                                                   .keys = {},
                                                   .answer = Answer::InputEnded,
                                                   .pleaseLines = 0,
                                                   .keysRead = 0},
                                           AskCase{.label = "InputEndsAfterOtherKeys",
                                                   .keys = {"a", "b"},
                                                   .answer = Answer::InputEnded,
                                                   .pleaseLines = 2,
                                                   .keysRead = 2}),
                         [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace amendo
