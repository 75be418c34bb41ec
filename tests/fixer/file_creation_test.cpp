// How amendo makes its files: the temporary file created exclusively even when
// another file appears at its name between the removal and the creation, and
// the output replaced as a whole with its permissions, links and old content
// handled as a user expects.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "amendo_test_support.h"
#include "fault_injection.h"
#include "files.h"

namespace {

// Runs once right after the next successful unlink, so a test can make a file
// appear at a name in the instant between its removal and its creation.
std::function<void(const char*)> g_afterUnlink;

}  // namespace

// Stands in for the C library's unlink in this test program; every call goes
// on to the real one.
extern "C" int unlink(const char* path) {
    using Unlink = int (*)(const char*);
    static const Unlink real = fault_injection::Real<Unlink>("unlink");
    const int result = real(path);
    if (result == 0) fault_injection::RunOnce(g_afterUnlink, path);
    return result;
}

namespace {

// When set, the next fsync (counting from 1: the file, then its directory) or
// rename fails with this errno instead of being done.
struct PlantedFailure {
    // Which fsync call is to fail, counting from the moment the failure is planted.
    int fsyncNumber = 0;
    // Zero means that no fsync failure is planted; the calls then pass through uncounted.
    int fsyncErrno = 0;
    int renameErrno = 0;
    // The running count. Assigning a whole new PlantedFailure sets it back to 0, so counting
    // starts afresh for each case.
    int fsyncCalls = 0;
} g_planted;

}  // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = fault_injection::Real<Fsync>("fsync");
    if (g_planted.fsyncErrno != 0 && ++g_planted.fsyncCalls == g_planted.fsyncNumber) {
        return fault_injection::Fail(g_planted.fsyncErrno);
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = fault_injection::Real<Rename>("rename");
    return g_planted.renameErrno != 0 ? fault_injection::Fail(g_planted.renameErrno)
                                      : real(from, to);
}

namespace amendo {
namespace {

using amendo_test::LeftoverNewFiles;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// The address a failure would carry. The temporary file tests expect success, so its value does
// not matter to them.
constexpr ErrorLocation kSomewhere = location::kCreateTemporary;

void Write(ByteSink& sink, const std::string& bytes) {
    sink.WriteAll(bytes.data(), bytes.size());
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits. Links are
// followed, so for a link this is the mode of its target.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class TemporaryCreationTest : public ::testing::Test {
  protected:
    // Runs before the members are destroyed. A hook that never fired refers to objects of the
    // finished test, so it must be gone before a later unlink could call it.
    void TearDown() override { g_afterUnlink = nullptr; }
    ScratchDir dir;
    // Built from dir, so it has to be declared after it: members are initialized in the order of
    // their declaration.
    const std::string name = dir / "54327643.837";
};

TEST_F(TemporaryCreationTest, LinkAppearingAfterTheRemovalIsNotWrittenThrough) {
    WriteFileBytes(dir / "victim", "precious");
    // Without this stale file there would be no successful removal, and the hook that plants the
    // link would never run.
    WriteFileBytes(name, "stale");
    g_afterUnlink = [&](const char*) {
        // A failed assertion here leaves only the lambda, not the test; the test then goes on to
        // its own checks.
        ASSERT_EQ(symlink((dir / "victim").c_str(), name.c_str()), 0);
    };
    {
        OutputFile temporary(name, {}, kSomewhere);
        Write(temporary, "mine");
        temporary.Close();
    }
    // Guards against an empty success: had the hook not fired, no link would have appeared and the
    // checks below would prove nothing.
    EXPECT_EQ(g_afterUnlink, nullptr) << "the removal was never seen";
    EXPECT_EQ(ReadFileBytes(dir / "victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_EQ(ReadFileBytes(name), "mine");
}

// Uses a hard link where the test above uses a symbolic one. Declining to follow symbolic links is
// no help here: opening the name with truncation would empty the other run's file, since both
// names lead to the same data. The creation has to insist on a file that did not exist.
TEST_F(TemporaryCreationTest, FileAppearingAfterTheRemovalIsNotEmptied) {
    WriteFileBytes(dir / "other run", "other run's lines");
    WriteFileBytes(name, "stale");
    g_afterUnlink = [&](const char*) {
        ASSERT_EQ(link((dir / "other run").c_str(), name.c_str()), 0);
    };
    {
        OutputFile temporary(name, {}, kSomewhere);
        Write(temporary, "mine");
        temporary.Close();
    }
    EXPECT_EQ(ReadFileBytes(dir / "other run"), "other run's lines");
    EXPECT_EQ(ReadFileBytes(name), "mine");
}

class OutputReplacementTest : public ::testing::Test {
  protected:
    // Runs one complete successful replacement. The new content takes the output's name at Commit;
    // a replacement destroyed before that leaves the output as it was.
    std::string Replace(const std::string& output, const std::string& bytes) {
        OutputReplacement replacement(output, {}, location::kOpenOutput);
        Write(replacement, bytes);
        replacement.Commit();
        return output;
    }
    ScratchDir dir;
};

TEST_F(OutputReplacementTest, ExistingFileKeepsItsPermissionBits) {
    WriteFileBytes(dir / "out.h", "old");
    // Set with chmod because the mode given at creation is cut by the umask, while chmod sets the
    // bits exactly.
    ASSERT_EQ(chmod((dir / "out.h").c_str(), 0640), 0);
    Replace(dir / "out.h", "new");
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "new");
    EXPECT_EQ(ModeOf(dir / "out.h"), 0640u);
    // Also checks that a successful commit leaves no new file under its temporary name.
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
}

// The usual mode 0666 without the bits of umask 027 is 0640. A private temporary file normally
// starts as 0600, so its mode has to be widened by the umask's rule before it becomes the output.
TEST_F(OutputReplacementTest, NewFileGetsTheUsualPermissions) {
    const mode_t before = umask(027);
    Replace(dir / "out.h", "new");
    // The umask belongs to the whole process, so it is put back before the check, or later tests
    // would create their files under it.
    umask(before);
    EXPECT_EQ(ModeOf(dir / "out.h"), 0640u);
}

TEST_F(OutputReplacementTest, OwnerAndGroupAreKeptWhenRunningAsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
    WriteFileBytes(dir / "out.h", "old");
    ASSERT_EQ(chown((dir / "out.h").c_str(), 65534, 65534), 0);
    Replace(dir / "out.h", "new");
    struct stat st;
    ASSERT_EQ(stat((dir / "out.h").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "new");
}

// A rename puts a new file at one name and leaves the old data to its other names. Writing into
// the existing file would change copy.h as well.
TEST_F(OutputReplacementTest, OtherHardLinksKeepTheOldContent) {
    WriteFileBytes(dir / "out.h", "old");
    ASSERT_EQ(link((dir / "out.h").c_str(), (dir / "copy.h").c_str()), 0);
    Replace(dir / "out.h", "new");
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "new");
    EXPECT_EQ(ReadFileBytes(dir / "copy.h"), "old");
}

TEST_F(OutputReplacementTest, LinkStaysALinkAndItsFinalTargetIsReplaced) {
    ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
    WriteFileBytes(dir / "real/out.h", "old");
    // The links form a chain, out.h to middle.h to real/out.h. Each relative target is resolved
    // from the directory of its link, and the last file in the chain is the one to replace.
    ASSERT_EQ(symlink("real/out.h", (dir / "middle.h").c_str()), 0);
    ASSERT_EQ(symlink("middle.h", (dir / "out.h").c_str()), 0);
    {
        OutputReplacement replacement(dir / "out.h", {}, location::kOpenOutput);
        EXPECT_TRUE(replacement.replacesAsAWhole());
        // While the replacement is open, the new file must be in the target's directory and not in
        // the link's: a rename works only within one file system, and a link may lead to another.
        Write(replacement, "new");
        // The new file lies beside the file it replaces.
        EXPECT_EQ(LeftoverNewFiles(dir / "real").size(), 1u);
        EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
        replacement.Commit();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.h"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "middle.h"));
    EXPECT_EQ(ReadFileBytes(dir / "real/out.h"), "new");
    EXPECT_EQ(LeftoverNewFiles(dir / "real"), std::vector<std::string>{});
}

// The link's target does not exist yet. The new content must appear under the target's name, with
// the link itself left in place.
TEST_F(OutputReplacementTest, DanglingLinkGetsItsTargetCreated) {
    ASSERT_EQ(symlink("made.h", (dir / "out.h").c_str()), 0);
    Replace(dir / "out.h", "new");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "out.h"));
    EXPECT_EQ(ReadFileBytes(dir / "made.h"), "new");
}

TEST_F(OutputReplacementTest, OldContentStaysUntilTheRenameAndAfterAFailure) {
    WriteFileBytes(dir / "out.h", "old");
    {
        OutputReplacement replacement(dir / "out.h", {}, location::kOpenOutput);
        // Deliberately incomplete content: if any of it reached the output before a commit, the
        // next check would see it.
        Write(replacement, "half of the n");
        EXPECT_EQ(ReadFileBytes(dir / "out.h"), "old");
        // Dropped without Commit, as when a failure ends the run.
    }
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), "old");
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
}

TEST_F(OutputReplacementTest, NewFileNameFollowsTheOutputName) {
    OutputReplacement replacement(dir / "pic.h", {}, location::kOpenOutput);
    const std::vector<std::string> made = LeftoverNewFiles(dir.path());
    // Stops the test if there is no file, since the lines below read the first element.
    ASSERT_EQ(made.size(), 1u);
    // The length is pinned as well as the start: 5 characters of "pic.h", 6 of ".lumi-" and 6 that
    // vary, 17 in all.
    EXPECT_EQ(made[0].size(), std::string("pic.h.lumi-XXXXXX").size()) << made[0];
    EXPECT_EQ(made[0].rfind("pic.h.lumi-", 0), 0u) << made[0];
}

// Renaming a file over a device would put a regular file in its place, so a device is opened and
// written as it is. The last check makes sure that the device is still one after the commit.
TEST_F(OutputReplacementTest, DeviceIsWrittenDirectly) {
    OutputReplacement replacement("/dev/null", {}, location::kOpenOutput);
    EXPECT_FALSE(replacement.replacesAsAWhole());
    Write(replacement, "gone");
    replacement.Commit();
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(OutputReplacementTest, OpenFileIsRefusedBeforeAnythingIsMade) {
    WriteFileBytes(dir / "out.h", "old");
    struct stat st;
    ASSERT_EQ(stat((dir / "out.h").c_str(), &st), 0);
    // Device and inode number together identify a file whatever name it is reached by, so the
    // output is recognized as the open file without comparing paths.
    const FileIdentity identity{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
    try {
        OutputReplacement replacement(dir / "out.h", identity, location::kOpenOutput);
        // The refusal has to come from the constructor; reaching this line means that the output
        // was accepted.
        ADD_FAILURE() << "not refused";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.kind(), FailureKind::FileAlreadyOpen);
    }
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
}

// The steps after the writing, each failing in turn: reported at an address
// of its own, with the old content kept and the new file removed when the
// failure comes before the rename, and the new content in place after it.
struct CommitFailureCase {
    std::string label;
    // Copied into g_planted just before the commit.
    PlantedFailure planted;
    FailureKind kind;
    // Added to the output's base address to give the address expected in the report, which tells
    // the failing steps apart even when their messages are the same.
    std::uint16_t step;
    bool newContentInPlace;
};

void PrintTo(const CommitFailureCase& c, std::ostream* os) {
    *os << c.label;
}

class CommitFailureTest : public ::testing::TestWithParam<CommitFailureCase> {
  protected:
    // Clears the planted failure even when a test ends early, so it cannot leak into the next one.
    void TearDown() override { g_planted = {}; }
    ScratchDir dir;
};

TEST_P(CommitFailureTest, IsReportedAtItsStep) {
    const CommitFailureCase& c = GetParam();
    WriteFileBytes(dir / "out.h", "old");
    try {
        OutputReplacement replacement(dir / "out.h", {}, location::kOpenOutput);
        Write(replacement, "new");
        // Planted only now, so that opening and writing run undisturbed and the count of fsync
        // calls starts with the commit.
        g_planted = c.planted;
        replacement.Commit();
        ADD_FAILURE() << "no failure";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.kind(), c.kind);
        // The expected address is derived from the same base that was given to the constructor
        // above, so the check does not depend on the actual numbers.
        const ErrorLocation expected = location::AtStep(location::kOpenOutput, c.step);
        EXPECT_EQ(e.where().offset, expected.offset);
        EXPECT_EQ(e.where().segment, expected.segment);
    }
    g_planted = {};
    // By now the replacement has been destroyed while the exception left the block, so its cleanup
    // is finished and can be checked.
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), c.newContentInPlace ? "new" : "old");
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
}

// The order within Commit decides the results: sync the file, rename it, sync the directory.
// Failing the first fsync or the rename keeps "old"; failing the second fsync comes after the
// rename, so "new" is already in place although an error is reported. EIO and ENOSPC at the same
// step give different kinds at the same address.
INSTANTIATE_TEST_SUITE_P(
    Steps, CommitFailureTest,
    ::testing::Values(CommitFailureCase{.label = "SyncingTheFile",
                                        .planted = {.fsyncNumber = 1, .fsyncErrno = EIO},
                                        .kind = FailureKind::DeviceIoError,
                                        .step = location::kSyncStep,
                                        .newContentInPlace = false},
                      CommitFailureCase{.label = "SyncingTheFileOnAFullDisk",
                                        .planted = {.fsyncNumber = 1, .fsyncErrno = ENOSPC},
                                        .kind = FailureKind::DiskFull,
                                        .step = location::kSyncStep,
                                        .newContentInPlace = false},
                      CommitFailureCase{.label = "Renaming",
                                        .planted = {.renameErrno = EACCES},
                                        .kind = FailureKind::PathFileAccessError,
                                        .step = location::kRenameStep,
                                        .newContentInPlace = false},
                      CommitFailureCase{.label = "SyncingTheDirectory",
                                        .planted = {.fsyncNumber = 2, .fsyncErrno = EIO},
                                        .kind = FailureKind::DeviceIoError,
                                        .step = location::kSyncDirectoryStep,
                                        .newContentInPlace = true}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace amendo
