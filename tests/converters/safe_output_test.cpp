// How the built converters replace their output: a new file beside it that
// takes its place only once complete, so a failed, interrupted or killed run
// leaves the old header as it was, and the old file's permission bits survive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pcx_encode.h"
#include "run_program.h"

namespace {

using namespace std::chrono_literals;
using testsupport::BuiltProgram;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

const std::string kSample = ReadFileBytes(std::string(LUMI_SAMPLE_DIR) + "/ship.pcx");
const std::string kGoldenRows = ReadFileBytes(std::string(LUMI_SOURCE_DIR) + "/golden/ship.h");
const std::string kOld = "the old header, which must survive\r\n";

// Why these cases are for the POSIX programs only.
const char* const kPosixOnly =
    "POSIX files and processes (modes, links, FIFOs, file size limits, signals); "
    "the Windows replacement is tested in tests/windows";

// The golden header (written as ship.h, stem "hip") under another stem.
std::string WithStem(const std::string& to) {
    return testsupport::WithStem(kGoldenRows, "hip", to);
}

// The name the new file has while it is written: OUTPUT.lumi-XXXXXX.
bool IsNewFileOf(const std::string& name, const std::string& output) {
    const std::string prefix = output + ".lumi-";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

TEST(SafeOutput, FileSizeLimitIsReportedAndKeepsTheOldHeader) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    for (const char* program : {"lumicast", "lumitile"}) {
        ScratchDir dir;
        WriteFileBytes(dir / "ship.pcx", kSample);
        WriteFileBytes(dir / "out.h", kOld);
        // The header is about 13 KB; 4 KB lets the first block fail.
        auto result =
            RunProgram("/usr/bin/prlimit",
                       {"--fsize=4096", BuiltProgram(program), "ship.pcx", "out.h"}, dir.path());
        EXPECT_EQ(result.signal, 0) << program << " was killed";
        EXPECT_EQ(result.exitStatus, 1) << program;
        EXPECT_EQ(result.err, std::string(program) + ": out.h: File too large\n");
        EXPECT_EQ(ReadFileBytes(dir / "out.h"), kOld);
        EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
                  (std::vector<std::string>{"out.h", "ship.pcx"}));
    }
}

TEST(SafeOutput, ShellFileSizeLimitGivesTheSameFailureForANewHeader) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    auto result = RunProgram(
        "/bin/sh", {"-c", "ulimit -f 4 && exec '" + BuiltProgram("lumicast") + "' ship.pcx"},
        dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "lumicast: ship.h: File too large\n");
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()), (std::vector<std::string>{"ship.pcx"}));
}

TEST(SafeOutput, ExistingPermissionBitsAreKept) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    for (mode_t mode : {0600, 0640, 0755, 0604}) {
        WriteFileBytes(dir / "out.h", kOld);
        chmod((dir / "out.h").c_str(), mode);
        auto result = RunProgram(BuiltProgram("lumicast"), {"ship.pcx", "./out.h"}, dir.path());
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(ReadFileBytes(dir / "out.h"), WithStem("out"));
        EXPECT_EQ(ModeOf(dir / "out.h"), mode) << std::oct << mode;
    }
}

TEST(SafeOutput, NewHeaderGetsTheUsualModeLessTheUmask) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    auto result = RunProgram(BuiltProgram("lumitile"), {"ship.pcx"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ModeOf(dir / "ship.h"), 0666 & ~CurrentUmask());
}

TEST(SafeOutput, OtherHardLinksKeepTheOldContent) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    WriteFileBytes(dir / "out.h", kOld);
    ASSERT_EQ(link((dir / "out.h").c_str(), (dir / "other.h").c_str()), 0);
    auto result = RunProgram(BuiltProgram("lumicast"), {"ship.pcx", "./out.h"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(ReadFileBytes(dir / "other.h"), kOld);
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), WithStem("out"));
}

TEST(SafeOutput, SymbolicLinkOutputReplacesItsFinalTarget) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    mkdir((dir / "real").c_str(), 0755);
    mkdir((dir / "links").c_str(), 0755);
    WriteFileBytes(dir / "real/ship.h", kOld);
    chmod((dir / "real/ship.h").c_str(), 0640);
    // A relative link to a relative link: each is taken from its own directory.
    ASSERT_EQ(symlink("../real/ship.h", (dir / "links/one.h").c_str()), 0);
    ASSERT_EQ(symlink("links/one.h", (dir / "ship.h").c_str()), 0);
    auto result = RunProgram(BuiltProgram("lumicast"), {"ship.pcx"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    struct stat st {};
    ASSERT_EQ(lstat((dir / "ship.h").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself must stay";
    ASSERT_EQ(lstat((dir / "links/one.h").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFileBytes(dir / "real/ship.h"), kGoldenRows);
    EXPECT_EQ(ModeOf(dir / "real/ship.h"), 0640u);
    EXPECT_EQ(testsupport::DirectoryEntries(dir / "real"), (std::vector<std::string>{"ship.h"}));
}

TEST(SafeOutput, DanglingSymbolicLinkCreatesItsTarget) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    mkdir((dir / "real").c_str(), 0755);
    ASSERT_EQ(symlink((dir / "real/made.h").c_str(), (dir / "ship.h").c_str()), 0);
    auto result = RunProgram(BuiltProgram("lumicast"), {"ship.pcx"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "real/made.h"), kGoldenRows);
    struct stat st {};
    ASSERT_EQ(lstat((dir / "ship.h").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(SafeOutput, NullDeviceIsWrittenDirectly) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    struct stat before {};
    ASSERT_EQ(stat("/dev/null", &before), 0);
    auto result = RunProgram(BuiltProgram("lumitile"), {"ship.pcx", "/dev/null"}, dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    struct stat after {};
    ASSERT_EQ(stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()), (std::vector<std::string>{"ship.pcx"}));
}

TEST(SafeOutput, FifoIsWrittenDirectly) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    ASSERT_EQ(mkfifo((dir / "pipe.h").c_str(), 0644), 0);
    auto result = RunProgram("/bin/sh",
                             {"-c", "cat pipe.h > got.h & '" + BuiltProgram("lumicast") +
                                        "' ship.pcx pipe.h; status=$?; wait; exit $status"},
                             dir.path());
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "got.h"), WithStem("ipe"));
}

// Permissions do not hold for root, so as root the program runs as nobody.
testsupport::ProgramResult RunUnprivileged(const std::string& dir,
                                           const std::vector<std::string>& args) {
    testsupport::ProgramRun run;
    run.program = BuiltProgram("lumicast");
    run.args = args;
    run.workDir = dir;
    if (!testsupport::AsOrdinaryUser(run)) {
        ADD_FAILURE() << "needs setpriv to run as an ordinary user";
        return {};
    }
    return RunProgram(run);
}

// A scratch directory with the sample that nobody can read, and an
// unwritable directory ro/ holding a writable out.h and a read-only old.h.
void MakeReadOnlyDirectory(const ScratchDir& dir) {
    chmod(dir.path().c_str(), 0755);
    WriteFileBytes(dir / "ship.pcx", kSample);
    chmod((dir / "ship.pcx").c_str(), 0644);
    mkdir((dir / "ro").c_str(), 0755);
    WriteFileBytes(dir / "ro/out.h", kOld);
    WriteFileBytes(dir / "ro/old.h", kOld);
    chmod((dir / "ro/out.h").c_str(), 0666);
    chmod((dir / "ro/old.h").c_str(), 0444);
    chmod((dir / "ro").c_str(), 0555);
}

TEST(SafeOutput, WritableFileInReadOnlyDirectoryIsWrittenInPlace) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    MakeReadOnlyDirectory(dir);
    auto result = RunUnprivileged(dir.path(), {"ship.pcx", "ro/out.h"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadFileBytes(dir / "ro/out.h"), WithStem("out"));
    EXPECT_EQ(ModeOf(dir / "ro/out.h"), 0666u);
    EXPECT_EQ(testsupport::DirectoryEntries(dir / "ro"),
              (std::vector<std::string>{"old.h", "out.h"}));
}

TEST(SafeOutput, ReadOnlyFileIsRefusedBeforeANewFileIsMade) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    MakeReadOnlyDirectory(dir);
    // The directory is writable here, so only the file's own bits refuse it.
    chmod((dir / "ro").c_str(), 0777);
    auto result = RunUnprivileged(dir.path(), {"ship.pcx", "ro/old.h"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "lumicast: ro/old.h: Permission denied\n");
    EXPECT_EQ(ReadFileBytes(dir / "ro/old.h"), kOld);
    EXPECT_EQ(testsupport::DirectoryEntries(dir / "ro"),
              (std::vector<std::string>{"old.h", "out.h"}));
}

TEST(SafeOutput, SomebodyElsesFileInAStickyDirectoryIsWrittenInPlace) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    if (geteuid() != 0) GTEST_SKIP() << "needs another user's file: run as root";
    // Like /tmp: everybody may create files, but only the owner may replace one.
    ScratchDir dir;
    MakeReadOnlyDirectory(dir);
    chmod((dir / "ro").c_str(), 01777);
    auto result = RunUnprivileged(dir.path(), {"ship.pcx", "ro/out.h"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFileBytes(dir / "ro/out.h"), WithStem("out"));
    struct stat st {};
    ASSERT_EQ(stat((dir / "ro/out.h").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u) << "still root's file";
    EXPECT_EQ(testsupport::DirectoryEntries(dir / "ro"),
              (std::vector<std::string>{"old.h", "out.h"}));
}

// A 2048 x 2048 image, whose header of about 21 MB takes a while to write.
std::string BigImage() {
    pcxtools::Picture picture;
    picture.width = picture.height = 2048;
    picture.pixels.resize(2048 * 2048);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>((i ^ (i >> 11)) & 0x7F);
    return pcxtools::EncodePcx(picture);
}

struct Interrupted {
    int signal;
    bool newFileMayStay;  // only SIGKILL leaves no chance to clean up
};

void PrintTo(const Interrupted& c, std::ostream* os) {
    *os << strsignal(c.signal);
}

class InterruptedWhileWriting : public ::testing::TestWithParam<Interrupted> {};

TEST_P(InterruptedWhileWriting, LeavesTheOldHeader) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    const Interrupted c = GetParam();
    ScratchDir dir;
    WriteFileBytes(dir / "big.pcx", BigImage());
    ASSERT_EQ(RunProgram(BuiltProgram("lumicast"), {"big.pcx", "whole.h"}, dir.path()).exitStatus,
              0);
    const std::size_t wholeSize = ReadFileBytes(dir / "whole.h").size();
    std::remove((dir / "whole.h").c_str());

    // Caught with the new file part written: stopped there, the signal takes
    // effect when it goes on, in the middle of the writing.
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        WriteFileBytes(dir / "big.h", kOld);
        const pid_t pid = testsupport::StartDetached("lumicast", {"big.pcx"}, dir.path());
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        std::string newFile;
        while (newFile.empty() && std::chrono::steady_clock::now() < deadline) {
            for (const std::string& name : testsupport::DirectoryEntries(dir.path())) {
                struct stat st {};
                if (IsNewFileOf(name, "big.h") && stat((dir / name).c_str(), &st) == 0 &&
                    st.st_size > 0 && static_cast<std::size_t>(st.st_size) < wholeSize / 2)
                    newFile = name;
            }
        }
        testsupport::StopDetached(pid);
        struct stat st {};
        caught = !newFile.empty() && stat((dir / newFile).c_str(), &st) == 0 &&
                 static_cast<std::size_t>(st.st_size) < wholeSize;
        testsupport::SignalDetached(pid, c.signal);
        testsupport::SignalDetached(pid, SIGCONT);
        const int status = testsupport::WaitForDetached(pid);
        if (!caught) continue;
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        EXPECT_EQ(ReadFileBytes(dir / "big.h"), kOld);
        std::vector<std::string> expected{"big.h", "big.pcx"};
        if (c.newFileMayStay) {
            expected.push_back(newFile);
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(testsupport::DirectoryEntries(dir.path()), expected);
    }
    EXPECT_TRUE(caught) << "never caught in the middle of the writing";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedWhileWriting,
                         ::testing::Values(Interrupted{SIGINT, false}, Interrupted{SIGTERM, false},
                                           Interrupted{SIGHUP, false}, Interrupted{SIGKILL, true}),
                         [](const auto& info) { return std::to_string(info.param.signal); });

TEST(SafeOutput, SignalAtAnyMomentLeavesTheOldHeaderOrTheNewOne) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS(kPosixOnly);
    ScratchDir dir;
    WriteFileBytes(dir / "big.pcx", BigImage());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunProgram(BuiltProgram("lumitile"), {"big.pcx"}, dir.path()).exitStatus, 0);
    const auto runTime = std::chrono::steady_clock::now() - started;
    const std::string whole = ReadFileBytes(dir / "big.h");

    std::mt19937 random(20261224);
    std::uniform_int_distribution<long> delayUs(
        0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 12 / 10);
    for (int run = 0; run < 24; ++run) {
        const int sig = run % 2 == 0 ? SIGTERM : SIGKILL;
        WriteFileBytes(dir / "big.h", kOld);
        const pid_t pid = testsupport::StartDetached("lumitile", {"big.pcx"}, dir.path());
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        testsupport::SignalDetached(pid, sig);
        testsupport::WaitForDetached(pid);
        const std::string header = ReadFileBytes(dir / "big.h");
        EXPECT_TRUE(header == kOld || header == whole) << "run " << run << ": a mixed header";
        for (const std::string& name : testsupport::DirectoryEntries(dir.path())) {
            if (name == "big.h" || name == "big.pcx") continue;
            EXPECT_TRUE(sig == SIGKILL && IsNewFileOf(name, "big.h"))
                << "run " << run << ": " << name;
            std::remove((dir / name).c_str());
        }
    }
}

}  // namespace
