// The output replacement every program uses, with the system failing or
// interfering at each step: this test program stands in for the C library's
// open, fsync and rename (each call goes on to the real one unless a failure
// is planted), so a failure at any step of any program's replacement is
// checked here once.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/output_replacement.h"

namespace {

// Planted by a test, cleared after it.
struct Planted {
    int fileSyncErrno = 0;       // fsync of a regular file fails with this
    int directorySyncErrno = 0;  // fsync of a directory fails with this
    int renameErrno = 0;         // rename fails with this
    // Runs once before the first exclusive creation, with the name to be made.
    std::function<void(const char*)> beforeExclusiveCreation;
    // Runs once after the first open of an existing file for writing (the
    // output as the kernel reaches it), with the name opened.
    std::function<void(const char*)> afterOpeningForWriting;
    int fileSyncs = 0;
    int directorySyncs = 0;
} g_planted;

using Open = int (*)(const char*, int, ...);

Open RealOpen() {
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    return real;
}

int OpenWith(const char* path, int flags, va_list more) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) mode = static_cast<mode_t>(va_arg(more, unsigned int));
    if ((flags & O_CREAT) && std::string(path).find(".lumi-") != std::string::npos &&
        g_planted.beforeExclusiveCreation) {
        const auto hook = std::move(g_planted.beforeExclusiveCreation);
        g_planted.beforeExclusiveCreation = nullptr;
        hook(path);
    }
    const int fd = RealOpen()(path, flags, mode);
    if (fd >= 0 && (flags & O_ACCMODE) == O_WRONLY && !(flags & O_CREAT) &&
        g_planted.afterOpeningForWriting) {
        const auto hook = std::move(g_planted.afterOpeningForWriting);
        g_planted.afterOpeningForWriting = nullptr;
        hook(path);
    }
    return fd;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = OpenWith(path, flags, more);
    va_end(more);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = OpenWith(path, flags, more);
    va_end(more);
    return fd;
}

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ++(directory ? g_planted.directorySyncs : g_planted.fileSyncs);
    const int planted = directory ? g_planted.directorySyncErrno : g_planted.fileSyncErrno;
    if (planted != 0) {
        errno = planted;
        return -1;
    }
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (g_planted.renameErrno != 0) {
        errno = g_planted.renameErrno;
        return -1;
    }
    return real(from, to);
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

}  // namespace
