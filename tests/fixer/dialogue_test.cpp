#include "dialogue.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "amendo_test_support.h"

namespace amendo {
namespace {

using amendo_test::FileNameLines;
using amendo_test::kFullBanner;
using amendo_test::kShortBanner;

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
    EXPECT_EQ(ShowOpeningMessages(GetParam().wordCount, {"PIC.H", "NEW.H"}, console),
              GetParam().step);
    EXPECT_EQ(console.str(), GetParam().shown);
}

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

TEST(OpeningMessagesTest, EmptyNameLeavesTheLabelAlone) {
    std::ostringstream console;
    ShowOpeningMessages(1, {"", ""}, console);
    EXPECT_EQ(console.str(), kShortBanner + " Input file: \nOutput file: \n\n");
}

struct AskCase {
    std::string label;
    std::vector<std::string> keys;
    Answer answer;
    int pleaseLines;
    std::size_t keysRead;
};

void PrintTo(const AskCase& c, std::ostream* os) {
    *os << c.label;
}

class AskOverwriteTest : public ::testing::TestWithParam<AskCase> {};

TEST_P(AskOverwriteTest, WaitsForYesOrNo) {
    const AskCase& c = GetParam();
    std::size_t next = 0;
    KeySource keys = [&]() -> std::optional<std::string> {
        if (next == c.keys.size()) return std::nullopt;
        return c.keys[next++];
    };
    std::ostringstream console;
    EXPECT_EQ(AskOverwrite("NEW.H", keys, console), c.answer);
    std::string expected = amendo_test::Warning("NEW.H");
    for (int i = 0; i < c.pleaseLines; ++i) expected += amendo_test::kPleaseType;
    EXPECT_EQ(console.str(), expected);
    EXPECT_EQ(next, c.keysRead) << "keys after the answer must stay unread";
}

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
