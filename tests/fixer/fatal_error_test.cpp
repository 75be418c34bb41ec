#include "fatal_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace amendo {
namespace {

// The kinds in their declared order; Unprintable is the last.
std::vector<FailureKind> EveryKind() {
    std::vector<FailureKind> kinds;
    for (int k = 0; k <= static_cast<int>(FailureKind::Unprintable); ++k)
        kinds.push_back(static_cast<FailureKind>(k));
    return kinds;
}

// The report is the user's only clue to the cause, so no two causes read alike,
// and only a failure without a message of its own falls back to
// "Unprintable error".
TEST(MessageForTest, EveryKindReadsDifferentlyAndOnlyUnprintableFallsBack) {
    std::set<std::string> seen;
    for (FailureKind kind : EveryKind()) {
        const std::string message = MessageFor(kind);
        EXPECT_FALSE(message.empty());
        EXPECT_TRUE(seen.insert(message).second) << message << " stands for two kinds";
        EXPECT_EQ(message == "Unprintable error", kind == FailureKind::Unprintable) << message;
    }
}

TEST(MessageForTest, AnUnknownKindIsReportedAsUnprintable) {
    EXPECT_STREQ(MessageFor(static_cast<FailureKind>(200)), "Unprintable error");
}

// The exception and the report say the same, so a caller that logs what()
// logs what the user saw.
TEST(MessageForTest, WhatIsTheReportsMessage) {
    for (FailureKind kind : EveryKind()) {
        const FatalError error(kind, {0x1F3A, 0x0100});
        std::string expected = "\n";
        expected.append(error.what()).append(" in module AMENDO   at address 1F3A:0100\n");
        EXPECT_EQ(FormatFatalReport(error), expected);
    }
}

TEST(FatalReportTest, StartsOnAFreshLineAndNamesModuleAndAddress) {
    EXPECT_EQ(FormatFatalReport(FatalError(FailureKind::FileNotFound, {0x1F3A, 0x0100})),
              "\nFile not found in module AMENDO   at address 1F3A:0100\n");
}

TEST(FatalReportTest, AddressIsFourUpperCaseHexDigitsEachWithLeadingZeros) {
    EXPECT_EQ(FormatFatalReport(FatalError(FailureKind::DiskFull, {0x00ab, 0x0c0d})),
              "\nDisk full in module AMENDO   at address 00AB:0C0D\n");
    EXPECT_EQ(FormatFatalReport(FatalError(FailureKind::DiskFull, {0xFFFF, 0x0000})),
              "\nDisk full in module AMENDO   at address FFFF:0000\n");
}

}  // namespace
}  // namespace amendo
