// The output replacement where the system says no, checked by outcome on
// disk: a creation refused for lack of permission falls back to writing in
// place (this program refuses the new file itself, so the check holds for
// root too), a rename the file system refuses leaves no new file behind,
// and each ending signal, the hangup among them, removes a registered file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fault_injection.h"
#include "platform/ending_signals.h"
#include "platform/output_replacement.h"

namespace {

// The error the exclusive creation of a new file beside an output fails
// with; 0 lets it through.
int g_refusedCreation = 0;

}  // namespace

int InterposedOpen(const char* path, int flags, mode_t mode) {
    if (g_refusedCreation != 0 && (flags & O_CREAT) && (flags & O_EXCL)) {
        return fault_injection::Fail(g_refusedCreation);
    }
    return fault_injection::RealOpen(path, flags, mode);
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

class Scratch {
  public:
    Scratch() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("replacement-outcomes-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~Scratch() {
        g_refusedCreation = 0;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path path_;
};

struct RefusalCase {
    const char* label;
    int code;
    bool inPlace;  // written in place; otherwise reported, the old content kept
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.label;
}

class RefusedNewFileTest : public ::testing::TestWithParam<RefusalCase> {};

// With writing in place allowed, an existing output and a missing one alike.
TEST_P(RefusedNewFileTest, FallsBackToWritingInPlaceOnlyForCausesOfTheDirectory) {
    const RefusalCase& c = GetParam();
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "existing output" : "new output");
        Scratch dir;
        const std::string out = dir / "out.h";
        if (existing) Put(out, "old content");
        g_refusedCreation = c.code;
        os::OutputReplacement replacement({.writeInPlaceWithoutNewFile = true});
        const bool opened = replacement.Open(out);
        g_refusedCreation = 0;
        if (!c.inPlace) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(replacement.failure().step, os::FileStep::CreateNew);
            EXPECT_EQ(replacement.failure().code, c.code);
            EXPECT_EQ(dir.Entries(),
                      existing ? std::vector<std::string>{"out.h"} : std::vector<std::string>{});
            if (existing) {
                EXPECT_EQ(Get(out), "old content");
            }
            continue;
        }
        ASSERT_TRUE(opened) << replacement.failure().code;
        EXPECT_EQ(replacement.mode(), os::WriteMode::InPlace);
        ASSERT_TRUE(replacement.Write("new", 3));
        ASSERT_TRUE(replacement.Commit()) << replacement.failure().code;
        EXPECT_EQ(Get(out), "new");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.h"});
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, RefusedNewFileTest,
                         ::testing::Values(RefusalCase{"NoWritePermission", EACCES, true},
                                           RefusalCase{"NotPermitted", EPERM, true},
                                           RefusalCase{"ReadOnlyMedium", EROFS, true},
                                           RefusalCase{"DiskFull", ENOSPC, false},
                                           RefusalCase{"TooManyFiles", EMFILE, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Between the open and the commit the output became a directory: the file
// system refuses the rename over it, and the new file written beside it
// goes, leaving the directory as it was.
TEST(RefusedRename, LeavesNoNewFileBehind) {
    Scratch dir;
    const std::string out = dir / "out.h";
    Put(out, "old");
    os::OutputReplacement replacement;
    ASSERT_TRUE(replacement.Open(out));
    ASSERT_EQ(replacement.mode(), os::WriteMode::Replace);
    ASSERT_TRUE(replacement.Write("new", 3));
    fs::remove(out);
    fs::create_directory(out);
    Put(dir / "out.h/inside", "kept");
    EXPECT_FALSE(replacement.Commit());
    EXPECT_EQ(replacement.failure().step, os::FileStep::Rename);
    EXPECT_EQ(replacement.failure().code, EISDIR);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.h"}) << "the new file must go";
    EXPECT_EQ(Get(dir / "out.h/inside"), "kept");
}

class EndingSignalTest : public ::testing::TestWithParam<int> {};

// A child registers a file and is sent the signal: it ends by that signal,
// as it would without the handler, and the file is gone.
TEST_P(EndingSignalTest, RemovesTheRegisteredFileAndEndsByTheSignal) {
    Scratch dir;
    const std::string file = dir / "half-written.h";
    Put(file, "partial");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a program started from a shell finds it, whatever the test
        // runner left ignored or blocked.
        signal(GetParam(), SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        os::PrepareForEndingSignals();
        os::RemoveOnEndingSignal(file);
        kill(getpid(), GetParam());
        _exit(0);  // not reached while the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         ::testing::Values(SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGUSR1, SIGALRM),
                         [](const auto& info) {
                             switch (info.param) {
                                 case SIGHUP:
                                     return std::string("Hangup");
                                 case SIGINT:
                                     return std::string("Interrupt");
                                 case SIGTERM:
                                     return std::string("Terminate");
                                 case SIGPIPE:
                                     return std::string("BrokenPipe");
                                 case SIGUSR1:
                                     return std::string("User1");
                                 default:
                                     return std::string("Alarm");
                             }
                         });

}  // namespace
