#include "fatal_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "error_locations.h"

namespace amendo {
namespace {

struct MessageCase {
    FailureKind kind;
    std::string message;
};

void PrintTo(const MessageCase& c, std::ostream* os) {
    *os << c.message;
}

class MessageForTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageForTest, EachKindHasItsMessage) {
    EXPECT_EQ(MessageFor(GetParam().kind), GetParam().message);
    EXPECT_EQ(FatalError(GetParam().kind, {0, 0}).what(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageForTest,
    ::testing::Values(
        MessageCase{.kind = FailureKind::BadFileNameOrNumber, .message = "Bad file name or number"},
        MessageCase{.kind = FailureKind::BadFileName, .message = "Bad file name"},
        MessageCase{.kind = FailureKind::PathNotFound, .message = "Path not found"},
        MessageCase{.kind = FailureKind::PermissionDenied, .message = "Permission denied"},
        MessageCase{.kind = FailureKind::PathFileAccessError, .message = "Path/File access error"},
        MessageCase{.kind = FailureKind::FileNotFound, .message = "File not found"},
        MessageCase{.kind = FailureKind::TooManyFiles, .message = "Too many files"},
        MessageCase{.kind = FailureKind::InputPastEndOfFile, .message = "Input past end of file"},
        MessageCase{.kind = FailureKind::DiskFull, .message = "Disk full"},
        MessageCase{.kind = FailureKind::DeviceIoError, .message = "Device I/O error"},
        MessageCase{.kind = FailureKind::FileAlreadyOpen, .message = "File already open"},
        MessageCase{.kind = FailureKind::IllegalFunctionCall, .message = "Illegal function call"},
        MessageCase{.kind = FailureKind::Unprintable, .message = "Unprintable error"}));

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

TEST(ErrorLocationsTest, EveryStepHasAnAddressOfItsOwn) {
    std::set<std::uint32_t> seen;
    for (ErrorLocation where : location::kAll) {
        const std::uint32_t address = (std::uint32_t{where.segment} << 16) | where.offset;
        EXPECT_TRUE(seen.insert(address).second)
            << FormatFatalReport(FatalError(FailureKind::Unprintable, where));
    }
    EXPECT_EQ(seen.size(), location::kAll.size());
}

}  // namespace
}  // namespace amendo
