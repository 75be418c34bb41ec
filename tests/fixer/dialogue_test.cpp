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
    ::testing::Values(
        OpeningCase{0, NextStep::EndNotEnoughArguments,
                    kFullBanner + "ERROR #1 - not enough arguments!\n"},
        OpeningCase{1, NextStep::Rewrite, kShortBanner + FileNameLines("PIC.H", "NEW.H")},
        OpeningCase{2, NextStep::Rewrite, ""},
        OpeningCase{3, NextStep::AskFirst, kFullBanner + FileNameLines("PIC.H", "NEW.H")}));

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

INSTANTIATE_TEST_SUITE_P(
    Keys, AskOverwriteTest,
    ::testing::Values(AskCase{"LowerY", {"y", "n"}, Answer::GoOn, 0, 1},
                      AskCase{"UpperY", {"Y"}, Answer::GoOn, 0, 1},
                      AskCase{"LowerN", {"n", "y"}, Answer::Decline, 0, 1},
                      AskCase{"UpperN", {"N"}, Answer::Decline, 0, 1},
                      AskCase{"OtherKeyThenY", {"x", "y"}, Answer::GoOn, 1, 2},
                      AskCase{"LineEndIsAnOtherKey", {"\n", "\r", "N"}, Answer::Decline, 2, 3},
                      AskCase{"CursorKeyIsOneOtherKey", {"\x1b[A", "n"}, Answer::Decline, 1, 2},
                      AskCase{"WordYesIsNotY", {"yes", "Y"}, Answer::GoOn, 1, 2},
                      AskCase{"NoInput", {}, Answer::InputEnded, 0, 0},
                      AskCase{"InputEndsAfterOtherKeys", {"a", "b"}, Answer::InputEnded, 2, 2}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace amendo
