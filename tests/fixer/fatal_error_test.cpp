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
    ::testing::Values(MessageCase{FailureKind::BadFileNameOrNumber, "Bad file name or number"},
                      MessageCase{FailureKind::BadFileName, "Bad file name"},
                      MessageCase{FailureKind::PathNotFound, "Path not found"},
                      MessageCase{FailureKind::PermissionDenied, "Permission denied"},
                      MessageCase{FailureKind::PathFileAccessError, "Path/File access error"},
                      MessageCase{FailureKind::FileNotFound, "File not found"},
                      MessageCase{FailureKind::TooManyFiles, "Too many files"},
                      MessageCase{FailureKind::InputPastEndOfFile, "Input past end of file"},
                      MessageCase{FailureKind::DiskFull, "Disk full"},
                      MessageCase{FailureKind::DeviceIoError, "Device I/O error"},
                      MessageCase{FailureKind::FileAlreadyOpen, "File already open"},
                      MessageCase{FailureKind::IllegalFunctionCall, "Illegal function call"},
                      MessageCase{FailureKind::Unprintable, "Unprintable error"}));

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
