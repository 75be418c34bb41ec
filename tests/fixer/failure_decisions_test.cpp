// The decisions behind amendo's failure messages, on every platform: a
// missing name means a missing file when reading and a missing path when
// writing; a full medium is "Disk full" on a disk and a device error on a
// device; a cause without a message of its own falls back to the message of
// the step that failed. Files that really fail give the causes, so the
// decisions are checked with what the system reports, not with a copy of the
// code's list of codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "error_locations.h"
#include "files.h"

#ifdef _WIN32
#include <windows.h>
#undef DeleteFile
#else
#include <cerrno>
#endif

namespace amendo {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const int kDiskFullCode = ERROR_DISK_FULL;
#else
const int kDiskFullCode = ENOSPC;
#endif
// A code no table of causes names: neither errno nor GetLastError() has it.
constexpr int kCauseWithoutMessage = 0x7ffe;

constexpr ErrorLocation kWhere{0x1234, 0x0100};

class FailureDecisionTest : public ::testing::Test {
  protected:
    FailureDecisionTest() {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("amendo-decisions-" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    ~FailureDecisionTest() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string In(const std::string& name) const { return (dir_ / name).string(); }

    template <typename Open>
    FailureKind KindOf(Open open) {
        try {
            open();
        } catch (const FatalError& e) {
            EXPECT_EQ(e.where().segment, kWhere.segment);
            EXPECT_EQ(e.where().offset, kWhere.offset) << "reported at the caller's address";
            return e.kind();
        }
        ADD_FAILURE() << "did not fail";
        return FailureKind::Unprintable;
    }

    fs::path dir_;
};

TEST_F(FailureDecisionTest, AMissingInputIsAMissingFile) {
    EXPECT_EQ(KindOf([&] { InputFile(In("missing.h"), kWhere); }), FailureKind::FileNotFound);
}

TEST_F(FailureDecisionTest, AnOutputInAMissingDirectoryIsAMissingPath) {
    EXPECT_EQ(KindOf([&] { OutputReplacement(In("nodir/out.h"), {}, kWhere); }),
              FailureKind::PathNotFound);
    EXPECT_FALSE(fs::exists(dir_ / "nodir"));
}

TEST_F(FailureDecisionTest, AFullMediumIsAFullDiskOnlyWhereItIsADisk) {
    EXPECT_EQ(FailureForErrno(FileStep::Writing, kDiskFullCode, false), FailureKind::DiskFull);
    EXPECT_EQ(FailureForErrno(FileStep::Writing, kDiskFullCode, true), FailureKind::DeviceIoError);
}

TEST_F(FailureDecisionTest, ACauseWithoutAMessageTakesTheMessageOfItsStep) {
    for (FileStep step : {FileStep::OpenForReading, FileStep::OpenForWriting, FileStep::Reading,
                          FileStep::Writing, FileStep::Deleting}) {
        EXPECT_EQ(FailureForErrno(step, kCauseWithoutMessage), FailureForStep(step))
            << "step " << static_cast<int>(step);
    }
    // What a user then reads: a file that cannot be opened was not found, an
    // output that cannot be made or removed is an access error, and a read or
    // write that fails is the device's.
    EXPECT_EQ(FailureForStep(FileStep::OpenForReading), FailureKind::FileNotFound);
    EXPECT_EQ(FailureForStep(FileStep::OpenForWriting), FailureKind::PathFileAccessError);
    EXPECT_EQ(FailureForStep(FileStep::Deleting), FailureKind::PathFileAccessError);
    EXPECT_EQ(FailureForStep(FileStep::Writing), FailureKind::DeviceIoError);
}

}  // namespace
}  // namespace amendo
