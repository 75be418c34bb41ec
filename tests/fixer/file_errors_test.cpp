#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files.h"
#include "run_program.h"

namespace amendo {
namespace {

using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

struct ErrnoCase {
    FileStep step;
    int err;
    bool onDevice;
    FailureKind kind;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) {
    *os << "step " << static_cast<int>(c.step) << " errno " << c.err
        << (c.onDevice ? " device" : "");
}

class FailureForErrnoTest : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(FailureForErrnoTest, MapsTheCauseToItsMessage) {
    EXPECT_EQ(FailureForErrno(GetParam().step, GetParam().err, GetParam().onDevice),
              GetParam().kind);
}

using S = FileStep;
using K = FailureKind;

INSTANTIATE_TEST_SUITE_P(
    Causes, FailureForErrnoTest,
    ::testing::Values(
        ErrnoCase{
            .step = S::OpenForReading, .err = ENOENT, .onDevice = false, .kind = K::FileNotFound},
        ErrnoCase{
            .step = S::OpenForWriting, .err = ENOENT, .onDevice = false, .kind = K::PathNotFound},
        ErrnoCase{
            .step = S::OpenForReading, .err = ENOTDIR, .onDevice = false, .kind = K::PathNotFound},
        ErrnoCase{.step = S::Writing, .err = ENOSPC, .onDevice = false, .kind = K::DiskFull},
        ErrnoCase{.step = S::Writing, .err = EDQUOT, .onDevice = false, .kind = K::DiskFull},
        ErrnoCase{.step = S::Writing, .err = EFBIG, .onDevice = false, .kind = K::DiskFull},
        ErrnoCase{.step = S::Writing, .err = ENOSPC, .onDevice = true, .kind = K::DeviceIoError},
        ErrnoCase{.step = S::OpenForWriting,
                  .err = EACCES,
                  .onDevice = false,
                  .kind = K::PathFileAccessError},
        ErrnoCase{.step = S::OpenForWriting,
                  .err = EROFS,
                  .onDevice = false,
                  .kind = K::PathFileAccessError},
        ErrnoCase{.step = S::OpenForWriting,
                  .err = EISDIR,
                  .onDevice = false,
                  .kind = K::PathFileAccessError},
        ErrnoCase{.step = S::OpenForReading,
                  .err = EACCES,
                  .onDevice = false,
                  .kind = K::PathFileAccessError},
        ErrnoCase{
            .step = S::Deleting, .err = EPERM, .onDevice = false, .kind = K::PathFileAccessError},
        ErrnoCase{.step = S::OpenForWriting,
                  .err = ETXTBSY,
                  .onDevice = false,
                  .kind = K::PermissionDenied},
        ErrnoCase{.step = S::OpenForWriting,
                  .err = EBUSY,
                  .onDevice = false,
                  .kind = K::PermissionDenied},
        ErrnoCase{.step = S::OpenForWriting,
                  .err = EAGAIN,
                  .onDevice = false,
                  .kind = K::PermissionDenied},
        ErrnoCase{
            .step = S::OpenForReading, .err = EMFILE, .onDevice = false, .kind = K::TooManyFiles},
        ErrnoCase{
            .step = S::OpenForWriting, .err = ENFILE, .onDevice = false, .kind = K::TooManyFiles},
        ErrnoCase{.step = S::OpenForReading,
                  .err = ENAMETOOLONG,
                  .onDevice = false,
                  .kind = K::BadFileName},
        ErrnoCase{.step = S::Reading, .err = EIO, .onDevice = false, .kind = K::DeviceIoError},
        ErrnoCase{.step = S::Writing, .err = EIO, .onDevice = false, .kind = K::DeviceIoError},
        ErrnoCase{.step = S::Deleting, .err = ENOENT, .onDevice = false, .kind = K::FileNotFound},
        ErrnoCase{.step = S::OpenForReading,
                  .err = EOVERFLOW,
                  .onDevice = false,
                  .kind = K::FileNotFound},
        ErrnoCase{.step = S::OpenForWriting,
                  .err = EOVERFLOW,
                  .onDevice = false,
                  .kind = K::PathFileAccessError},
        ErrnoCase{.step = S::Deleting,
                  .err = EOVERFLOW,
                  .onDevice = false,
                  .kind = K::PathFileAccessError},
        ErrnoCase{
            .step = S::Reading, .err = EOVERFLOW, .onDevice = false, .kind = K::DeviceIoError}));

FailureKind OpeningFailure(const std::function<void()>& open) {
    try {
        open();
    } catch (const FatalError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "opening did not fail";
    return FailureKind::Unprintable;
}

TEST(OpeningNamesTest, EmptyAndWildcardNamesFailBeforeTheFileSystemIsAsked) {
    EXPECT_EQ(OpeningFailure([] { InputFile("", {0, 0}); }), FailureKind::BadFileNameOrNumber);
    EXPECT_EQ(OpeningFailure([] {
                  OutputReplacement("", {}, {0, 0});
              }),
              FailureKind::BadFileNameOrNumber);
    EXPECT_EQ(OpeningFailure([] { InputFile("p*.h", {0, 0}); }), FailureKind::BadFileName);
    EXPECT_EQ(OpeningFailure([] {
                  OutputReplacement("p?.h", {}, {0, 0});
              }),
              FailureKind::BadFileName);
}

// Resolving names needs a directory to look into; each test gets its own.
class ResolveNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
        WriteFileBytes(dir / "Pic.H", "x");
        WriteFileBytes(dir / "sub/Tile.h", "x");
    }
    std::string Resolve(const std::string& typed) {
        std::string resolved = platform::ResolveName(dir / typed);
        return resolved.substr(dir.path().size() + 1);
    }
    ScratchDir dir;
};

TEST_F(ResolveNameTest, ExactNameWins) {
    WriteFileBytes(dir / "pic.h", "x");
    EXPECT_EQ(Resolve("pic.h"), "pic.h");
    EXPECT_EQ(Resolve("Pic.H"), "Pic.H");
}

TEST_F(ResolveNameTest, OtherLetterCaseFoundInTheSameDirectory) {
    EXPECT_EQ(Resolve("pic.h"), "Pic.H");
    EXPECT_EQ(Resolve("PIC.H"), "Pic.H");
    EXPECT_EQ(Resolve("sub/TILE.H"), "sub/Tile.h");
}

TEST_F(ResolveNameTest, NoMatchKeepsTheTypedName) {
    EXPECT_EQ(Resolve("new.h"), "new.h");
    EXPECT_EQ(Resolve("nodir/pic.h"), "nodir/pic.h");
    EXPECT_EQ(Resolve("pic.hh"), "pic.hh");
}

TEST_F(ResolveNameTest, AmongSeveralSpellingsTheSmallestIsTaken) {
    WriteFileBytes(dir / "pIC.h", "x");
    WriteFileBytes(dir / "PIc.h", "x");
    EXPECT_EQ(Resolve("pic.h"), "PIc.h");
}

}  // namespace
}  // namespace amendo
