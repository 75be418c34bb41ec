// The output replacement every program uses, with the system failing or
// interfering at each step: this test program stands in for the C library's
// open, fsync, link, rename and renameat2 (each call goes on to the real one
// unless a failure is planted), so a failure at any step of any program's
// replacement, alone or as part of a set, is checked here once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "platform/ending_signals.h"
#include "platform/output_replacement.h"

namespace {

// Planted by a test, cleared after it.
struct Planted {
    int fileSyncErrno = 0;       // fsync of a regular file fails with this
    int directorySyncErrno = 0;  // fsync of a directory fails with this
    int renameErrno = 0;         // rename fails with this
    // The Nth rename (rename or renameat2, counted from 1) fails with EBUSY.
    int failingRename = 0;
    int linkErrno = 0;  // link fails with this
    // Runs once before the first exclusive creation, with the name to be made.
    std::function<void(const char*)> beforeExclusiveCreation;
    // Runs once after the first open of an existing file for writing (the
    // output as the kernel reaches it), with the name opened.
    std::function<void(const char*)> afterOpeningForWriting;
    int fileSyncs = 0;
    int directorySyncs = 0;
    int renames = 0;
    // Renames made while SIGTERM could have been delivered.
    int renamesWithSignalsOpen = 0;
    // While set, the names unlink is called with.
    bool recordUnlinks = false;
    std::vector<std::string> unlinked;
} g_planted;

// Counts a rename; false with errno set when this one is to fail.
bool RenameGoesAhead() {
    ++g_planted.renames;
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    if (!sigismember(&blocked, SIGTERM)) ++g_planted.renamesWithSignalsOpen;
    if (g_planted.renameErrno != 0 || g_planted.renames == g_planted.failingRename) {
        fault_injection::Fail(g_planted.renameErrno != 0 ? g_planted.renameErrno : EBUSY);
        return false;
    }
    return true;
}

}  // namespace

int InterposedOpen(const char* path, int flags, mode_t mode) {
    if ((flags & O_CREAT) && std::string(path).find(".lumi-") != std::string::npos) {
        fault_injection::RunOnce(g_planted.beforeExclusiveCreation, path);
    }
    const int fd = fault_injection::RealOpen(path, flags, mode);
    if (fd >= 0 && (flags & O_ACCMODE) == O_WRONLY && !(flags & O_CREAT)) {
        fault_injection::RunOnce(g_planted.afterOpeningForWriting, path);
    }
    return fd;
}

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = fault_injection::Real<Fsync>("fsync");
    struct stat st {};
    const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ++(directory ? g_planted.directorySyncs : g_planted.fileSyncs);
    const int planted = directory ? g_planted.directorySyncErrno : g_planted.fileSyncErrno;
    return planted != 0 ? fault_injection::Fail(planted) : real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = fault_injection::Real<Rename>("rename");
    return RenameGoesAhead() ? real(from, to) : -1;
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) noexcept {
    using Rename2 = int (*)(int, const char*, int, const char*, unsigned int);
    static const Rename2 real = fault_injection::Real<Rename2>("renameat2");
    return RenameGoesAhead() ? real(fromDir, from, toDir, to, flags) : -1;
}

extern "C" int unlink(const char* path) noexcept {
    using Unlink = int (*)(const char*);
    static const Unlink real = fault_injection::Real<Unlink>("unlink");
    if (g_planted.recordUnlinks) g_planted.unlinked.push_back(path);
    return real(path);
}

extern "C" int link(const char* from, const char* to) noexcept {
    using Link = int (*)(const char*, const char*);
    static const Link real = fault_injection::Real<Link>("link");
    return g_planted.linkErrno != 0 ? fault_injection::Fail(g_planted.linkErrno) : real(from, to);
}

namespace {

namespace fs = std::filesystem;

std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class ReplacementFaults : public ::testing::Test {
  protected:
    ReplacementFaults() {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("replacement-faults-" + std::to_string(random()));
        fs::create_directories(dir_);
        Put(Out(), "old");
    }
    ~ReplacementFaults() override {
        g_planted = {};
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string Out() const { return (dir_ / "out.h").string(); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Replaces out.h with "new" and returns whether the commit succeeded.
    bool Replace(os::Failure* failure = nullptr) {
        os::OutputReplacement out;
        EXPECT_TRUE(out.Open(Out()));
        EXPECT_EQ(out.mode(), os::WriteMode::Replace);
        out.Write("new", 3);
        const bool committed = out.Commit();
        if (failure) *failure = out.failure();
        return committed;
    }
    fs::path dir_;
};

TEST_F(ReplacementFaults, TheNewFileIsSyncedBeforeTheRenameAndTheDirectoryAfterIt) {
    EXPECT_TRUE(Replace());
    EXPECT_EQ(g_planted.fileSyncs, 1) << "the new file's content must be durable before the rename";
    EXPECT_EQ(g_planted.directorySyncs, 1) << "the rename must be made durable";
    EXPECT_EQ(Get(Out()), "new");
}

TEST_F(ReplacementFaults, AFailedSyncOfTheNewFileKeepsTheOldContent) {
    g_planted.fileSyncErrno = EIO;
    os::Failure failure;
    EXPECT_FALSE(Replace(&failure));
    EXPECT_EQ(failure.step, os::FileStep::Sync);
    EXPECT_EQ(failure.code, EIO);
    EXPECT_EQ(Get(Out()), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.h"}) << "the new file must go";
}

TEST_F(ReplacementFaults, AFailedSyncOfTheDirectoryIsReportedWithTheNewContentInPlace) {
    g_planted.directorySyncErrno = EIO;
    os::Failure failure;
    EXPECT_FALSE(Replace(&failure));
    EXPECT_EQ(failure.step, os::FileStep::SyncDirectory);
    EXPECT_EQ(Get(Out()), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.h"});
}

TEST_F(ReplacementFaults, AFailedRenameKeepsTheOldContentAndRemovesTheNewFile) {
    g_planted.renameErrno = EACCES;
    os::Failure failure;
    EXPECT_FALSE(Replace(&failure));
    EXPECT_EQ(failure.step, os::FileStep::Rename);
    EXPECT_EQ(failure.code, EACCES);
    EXPECT_EQ(Get(Out()), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"out.h"}) << "the new file must go";
}

// Another run's new file already has the name this run picked: it is
// neither written into nor taken over; another name is used.
TEST_F(ReplacementFaults, AnotherRunsFileAtTheChosenNameIsLeftAlone) {
    std::string taken;
    g_planted.beforeExclusiveCreation = [&](const char* name) {
        taken = name;
        Put(taken, "another run's new file");
    };
    EXPECT_TRUE(Replace());
    ASSERT_FALSE(taken.empty()) << "no new file was created";
    EXPECT_EQ(Get(Out()), "new");
    EXPECT_EQ(Get(taken), "another run's new file");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"out.h", fs::path(taken).filename().string()}));
}

// The output is a link, and the link is pointed elsewhere just after the
// program opened the file it led to: the file written is the one opened, in
// place, and the file the link now names is not touched.
TEST_F(ReplacementFaults, ALinkChangedAfterTheOpenDoesNotRedirectTheOutput) {
    const std::string first = (dir_ / "first.h").string();
    const std::string second = (dir_ / "second.h").string();
    Put(first, "first");
    Put(second, "second");
    fs::remove(Out());
    fs::create_symlink("first.h", Out());
    g_planted.afterOpeningForWriting = [&](const char*) {
        fs::remove(Out());
        fs::create_symlink("second.h", Out());
    };
    os::OutputReplacement out;
    ASSERT_TRUE(out.Open(Out()));
    EXPECT_TRUE(g_planted.afterOpeningForWriting == nullptr) << "the output was not opened";
    EXPECT_EQ(out.mode(), os::WriteMode::InPlace);
    out.Write("new", 3);
    EXPECT_TRUE(out.Commit());
    EXPECT_EQ(Get(first), "new");
    EXPECT_EQ(Get(second), "second");
    EXPECT_TRUE(fs::is_symlink(Out()));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"first.h", "out.h", "second.h"}));
}

// Three outputs put in place as one: two that exist and one that does not.
class OutputSetFaults : public ReplacementFaults {
  protected:
    OutputSetFaults() {
        Put(In("a.h"), "old a");
        Put(In("b.c"), "old b");
        fs::remove(Out());
    }
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    // Commits new content to a.h, b.c and n.bin together; the failures of
    // each, in that order.
    bool CommitSet(std::vector<os::Failure>& failures) {
        os::OutputReplacement a, b, n;
        os::OutputReplacement* const set[] = {&a, &b, &n};
        const char* const names[] = {"a.h", "b.c", "n.bin"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(set[i]->Open(In(names[i])));
            EXPECT_TRUE(set[i]->Write("new", 3));
        }
        const bool committed = os::CommitTogether(set);
        for (const os::OutputReplacement* output : set) failures.push_back(output->failure());
        return committed;
    }
    // What an ending signal would remove now: nothing, once the set is in
    // place or undone.
    std::vector<std::string> StillRegistered() {
        g_planted.recordUnlinks = true;
        g_planted.unlinked.clear();
        os::RemoveRegisteredFiles();
        g_planted.recordUnlinks = false;
        return g_planted.unlinked;
    }
};

TEST_F(OutputSetFaults, RenamesWithSignalsHeldAndLeavesNothingElse) {
    for (const int linkErrno : {0, EPERM}) {
        SCOPED_TRACE(linkErrno ? "without links" : "with links");
        Put(In("a.h"), "old a");
        Put(In("b.c"), "old b");
        fs::remove(In("n.bin"));
        g_planted = {};
        g_planted.linkErrno = linkErrno;
        std::vector<os::Failure> failures;
        EXPECT_TRUE(CommitSet(failures));
        EXPECT_EQ(Get(In("a.h")) + Get(In("b.c")) + Get(In("n.bin")), "newnewnew");
        EXPECT_EQ(Entries(), (std::vector<std::string>{"a.h", "b.c", "n.bin"}));
        EXPECT_EQ(fs::hard_link_count(In("a.h")), 1u);
        EXPECT_EQ(g_planted.fileSyncs, 3);
        EXPECT_EQ(g_planted.directorySyncs, 1) << "one directory, synced once";
        // Without links, the first two old files are moved aside first.
        EXPECT_EQ(g_planted.renames, linkErrno ? 5 : 3);
        EXPECT_EQ(g_planted.renamesWithSignalsOpen, 0);
        EXPECT_EQ(StillRegistered(), std::vector<std::string>{});
    }
}

// Whichever rename fails, with the old files kept by a second link or moved
// aside, every output is as it was and nothing else is left.
TEST_F(OutputSetFaults, AFailedRenameUndoesTheOthers) {
    for (const int linkErrno : {0, EPERM}) {
        // Without links: a aside, a, b aside, b, n.
        const int renames = linkErrno ? 5 : 3;
        for (int failing = 1; failing <= renames; ++failing) {
            SCOPED_TRACE(std::string(linkErrno ? "without links" : "with links") + ", rename " +
                         std::to_string(failing) + " fails");
            g_planted = {};
            g_planted.linkErrno = linkErrno;
            g_planted.failingRename = failing;
            std::vector<os::Failure> failures;
            EXPECT_FALSE(CommitSet(failures));
            g_planted = {};
            EXPECT_EQ(Get(In("a.h")), "old a");
            EXPECT_EQ(Get(In("b.c")), "old b");
            EXPECT_EQ(Entries(), (std::vector<std::string>{"a.h", "b.c"}));
            EXPECT_EQ(StillRegistered(), std::vector<std::string>{});
            // The output whose rename failed says so; the others report nothing.
            const std::size_t culprit =
                static_cast<std::size_t>(linkErrno ? (failing - 1) / 2 : failing - 1);
            for (std::size_t i = 0; i < failures.size(); ++i) {
                EXPECT_EQ(failures[i].code, i == culprit ? EBUSY : 0) << "output " << i;
                if (i == culprit) {
                    EXPECT_EQ(failures[i].step, os::FileStep::Rename);
                }
            }
        }
    }
}

TEST_F(OutputSetFaults, AFailedSyncRenamesNothing) {
    g_planted.fileSyncErrno = EIO;
    std::vector<os::Failure> failures;
    EXPECT_FALSE(CommitSet(failures));
    EXPECT_EQ(failures[0].step, os::FileStep::Sync);
    EXPECT_EQ(g_planted.renames, 0);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.h", "b.c"}));
}

}  // namespace
