// How the built lumi replaces its outputs, where the system gets in the way:
// a signal in the middle of writing, an output named by a descriptor's path,
// a directory that takes no new file, another user's file in a sticky
// directory. Whatever happens, each output holds its old content or its
// complete new content, and a catchable signal leaves no new file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "lumi_program.h"

namespace lumitest {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A palette picture whose C source runs to megabytes (about 8 MB for
// 1024 x 2048), so writing it takes a while.
std::string BigPicture(std::uint32_t width, std::uint32_t height, unsigned seed) {
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < 256; ++i)
        palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3),
                           static_cast<std::uint8_t>(255 - i)});
    std::vector<std::uint8_t> indices(std::size_t{width} * height);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>((i * seed) ^ (i / width));
    return Bmp8(width, height, palette, indices);
}

// Starts lumi in `dir` as a shell starts it (the shared detached start: a
// session of its own, standard streams on /dev/null, every signal at its
// default); `inChild` then adjusts what it inherits.
pid_t StartLumi(const std::vector<std::string>& args, const std::string& dir,
                const std::function<void()>& inChild = {}) {
    return testsupport::StartDetached("lumi", args, dir, inChild);
}

// The wait status, or nothing when lumi had to be killed after 20 s.
std::optional<int> Reap(pid_t pid) {
    int status = 0;
    if (!testsupport::WaitForDetached(pid, 20s, status)) return std::nullopt;
    return status;
}

// Names with the new-file mark: what a replacement leaves when it is not
// cleaned up.
std::vector<std::string> NewFilesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const std::string& name : testsupport::DirectoryEntries(dir))
        if (name.find(".lumi-") != std::string::npos) found.push_back(name);
    return found;
}

std::string Describe(const std::string& got, const std::string& old, const std::string& fresh) {
    if (got == old) return "old";
    if (got == fresh) return "new";
    return "partial or foreign content of " + std::to_string(got.size()) + " bytes (old " +
           std::to_string(old.size()) + ", new " + std::to_string(fresh.size()) + ")";
}

class SignalDuringWriting : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFileBytes(dir_ / "old.bmp", BigPicture(1024, 2048, 7));
        WriteFileBytes(dir_ / "new.bmp", BigPicture(1024, 2040, 13));
        ASSERT_EQ(Lumi(makeNew_, dir_.path()).exitStatus, 0);
        freshHeader_ = ReadFileBytes(dir_ / "big.h");
        freshSource_ = ReadFileBytes(dir_ / "big.c");
        const auto started = Clock::now();
        ASSERT_EQ(Lumi({"-o", "big", "-n", "big", "old.bmp"}, dir_.path()).exitStatus, 0);
        runTime_ = Clock::now() - started;
        oldHeader_ = ReadFileBytes(dir_ / "big.h");
        oldSource_ = ReadFileBytes(dir_ / "big.c");
        ASSERT_NE(oldHeader_, freshHeader_);
        ASSERT_NE(oldSource_, freshSource_);
    }

    // Back to the old outputs, without what an earlier run left.
    void ResetOutputs() {
        for (const std::string& name : testsupport::DirectoryEntries(dir_.path()))
            if (name != "old.bmp" && name != "new.bmp") std::filesystem::remove_all(dir_ / name);
        WriteFileBytes(dir_ / "big.h", oldHeader_);
        WriteFileBytes(dir_ / "big.c", oldSource_);
    }

    // Each output old or new, and for a signal the program can catch, nothing
    // but the outputs and the pictures in the directory; the program ended
    // as the signal ends it.
    void ExpectOldOrNew(int signal, int status) {
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "status " << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
        }
        const std::string header =
            Describe(ReadFileBytes(dir_ / "big.h"), oldHeader_, freshHeader_);
        const std::string source =
            Describe(ReadFileBytes(dir_ / "big.c"), oldSource_, freshSource_);
        EXPECT_TRUE(header == "old" || header == "new") << "big.h: " << header;
        EXPECT_TRUE(source == "old" || source == "new") << "big.c: " << source;
        if (signal != SIGKILL) {
            EXPECT_EQ(testsupport::DirectoryEntries(dir_.path()),
                      (std::vector<std::string>{"big.c", "big.h", "new.bmp", "old.bmp"}));
        }
    }

    ScratchDir dir_;
    const std::vector<std::string> makeNew_{"-o", "big", "-n", "big", "new.bmp"};
    std::string oldHeader_, oldSource_, freshHeader_, freshSource_;
    Clock::duration runTime_{};
};

// At random moments from the start to a little past the run's usual end.
TEST_F(SignalDuringWriting, AtRandomMomentsLeavesOldOrNewOutputsAndNoNewFile) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(runTime_).count() * 6 / 5);
    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        for (int trial = 0; trial < 6; ++trial) {
            ResetOutputs();
            const auto delay = std::chrono::microseconds(moment(random));
            SCOPED_TRACE(std::string(strsignal(signal)) + " after " +
                         std::to_string(delay.count()) + " us");
            const pid_t pid = StartLumi(makeNew_, dir_.path());
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(delay);
            kill(pid, signal);
            const std::optional<int> status = Reap(pid);
            ASSERT_TRUE(status) << "lumi did not end after the signal";
            ExpectOldOrNew(signal, *status);
        }
    }
}

// Caught with a new file part written and stopped there, so the signal
// surely falls in the middle of the writing: the new file goes with the
// program.
TEST_F(SignalDuringWriting, WhileANewFileIsWrittenRemovesIt) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            ResetOutputs();
            const pid_t pid = StartLumi(makeNew_, dir_.path());
            ASSERT_GT(pid, 0);
            const auto deadline = Clock::now() + 10s;
            std::string newFile;
            int status = 0;
            bool ended = false;
            while (newFile.empty() && !ended && Clock::now() < deadline) {
                for (const std::string& name : NewFilesIn(dir_.path())) {
                    struct stat st {};
                    if (stat((dir_ / name).c_str(), &st) == 0 && st.st_size > 0) newFile = name;
                }
                ended = testsupport::DetachedEnded(pid, status);
            }
            if (ended) continue;
            testsupport::StopDetached(pid);
            // Still there once stopped: the signal comes while it is written.
            struct stat st {};
            caught = !newFile.empty() && stat((dir_ / newFile).c_str(), &st) == 0;
            kill(pid, caught ? signal : SIGKILL);
            kill(pid, SIGCONT);
            const std::optional<int> reaped = Reap(pid);
            ASSERT_TRUE(reaped) << "lumi did not end after the signal";
            if (!caught) continue;
            EXPECT_TRUE(WIFSIGNALED(*reaped)) << "status " << *reaped;
            ExpectOldOrNew(signal, *reaped);
        }
        EXPECT_TRUE(caught) << "never caught with a new file part written";
    }
}

// `lumi --depfile /dev/stdout ... >> all.d` adds the rules to all.d through
// the descriptor, as the shell asked, instead of replacing all.d. (The image
// outputs cannot name a descriptor: lumi adds their extensions to -o.)
TEST(DescriptorAsOutput, DependencyFileOnStandardOutputAppends) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", BigPicture(16, 8, 3));
    ASSERT_EQ(Lumi({"--depfile", "plain.d", "pic.bmp"}, dir.path()).exitStatus, 0);
    const std::string rules = ReadFileBytes(dir / "plain.d");
    ASSERT_NE(rules.find("pic.h"), std::string::npos) << rules;
    std::filesystem::remove(dir / "plain.d");

    WriteFileBytes(dir / "all.d", "earlier: rules\n");
    const pid_t pid = StartLumi({"--depfile", "/dev/stdout", "pic.bmp"}, dir.path(), [] {
        const int all = open("all.d", O_WRONLY | O_APPEND);
        dup2(all, 1);
        close(all);
    });
    const std::optional<int> status = Reap(pid);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(ReadFileBytes(dir / "all.d"), "earlier: rules\n" + rules);
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"all.d", "pic.bmp", "pic.c", "pic.h"}));
}

// A failed output names the step that failed and the system's cause, and
// the image keeps every old output.
struct FailedStepCase {
    const char* name;
    std::vector<std::string> args;
    std::string err;
};

void PrintTo(const FailedStepCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedStep : public ::testing::TestWithParam<FailedStepCase> {};

TEST_P(FailedStep, IsReportedWithTheSystemsCause) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", BigPicture(16, 8, 3));
    WriteFileBytes(dir / "pic.h", "old header\n");
    WriteFileBytes(dir / "pic.c", "old source\n");
    ASSERT_EQ(symlink("loop.h", (dir / "loop.h").c_str()), 0);
    const ProgramResult r = Lumi(GetParam().args, dir.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), "old header\n");
    EXPECT_EQ(ReadFileBytes(dir / "pic.c"), "old source\n");
    EXPECT_EQ(NewFilesIn(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedStep,
    ::testing::Values(
        FailedStepCase{"missing_directory",
                       {"-o", "nodir/pic", "pic.bmp"},
                       "lumi: nodir/pic.h: cannot create the new file beside it: No such file or "
                       "directory\n"},
        FailedStepCase{"looping_link",
                       {"-o", "loop", "pic.bmp"},
                       "lumi: loop.h: cannot replace: Too many levels of symbolic links\n"},
        // A device takes the bytes directly (the outputs are in place by then).
        FailedStepCase{"full_device",
                       {"--depfile", "/dev/full", "-o", "other", "pic.bmp"},
                       "lumi: /dev/full: cannot write: No space left on device\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file size limit (ulimit -f) reached while the big source is written:
// the write fails, not the program, and the header already written beside
// its old file is not put in place either.
TEST(FileSizeLimit, FailsTheWriteAndKeepsEveryOldOutput) {
    ScratchDir dir, log;
    WriteFileBytes(dir / "big.bmp", BigPicture(1024, 512, 5));
    WriteFileBytes(dir / "big.h", "old header\n");
    WriteFileBytes(dir / "big.c", "old source\n");
    const std::string errPath = log / "err.txt";
    const pid_t pid = StartLumi({"big.bmp"}, dir.path(), [&] {
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        close(err);
    });
    const std::optional<int> status = Reap(pid);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
    EXPECT_EQ(ReadFileBytes(errPath), "lumi: big.c: cannot write: File too large\n");
    EXPECT_EQ(ReadFileBytes(dir / "big.h"), "old header\n");
    EXPECT_EQ(ReadFileBytes(dir / "big.c"), "old source\n");
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"big.bmp", "big.c", "big.h"}));
}

// When the tests run as root, which writes anywhere, lumi runs as the
// ordinary user nobody; nothing when that cannot be done.
std::optional<testsupport::ProgramRun> LumiAsOrdinaryUser(const std::vector<std::string>& args,
                                                          const std::string& dir) {
    testsupport::ProgramRun run;
    run.program = testsupport::BuiltProgram("lumi");
    run.args = args;
    run.workDir = dir;
    if (geteuid() != 0) return run;
    if (access("/usr/bin/setpriv", X_OK) != 0) return std::nullopt;
    run.args = {"--reuid=65534", "--regid=65534", "--clear-groups", run.program};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.program = "/usr/bin/setpriv";
    return run;
}

// Outputs that could be written only in place are refused when opened, so the
// image fails with every output as it was: writing one in place would empty
// it before its new content is complete.
struct UnreplaceableCase {
    const char* name;
    mode_t directoryMode;  // the scratch directory's, with the outputs in it
    bool onlyAsRoot;       // another user's files are needed
    std::string err;
};

void PrintTo(const UnreplaceableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnreplaceableOutputs : public ::testing::TestWithParam<UnreplaceableCase> {};

TEST_P(UnreplaceableOutputs, FailTheImageBeforeAnyOutputChanges) {
    const UnreplaceableCase& c = GetParam();
    if (c.onlyAsRoot && geteuid() != 0) GTEST_SKIP() << "needs another user's files: run as root";
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", BigPicture(16, 8, 3));
    WriteFileBytes(dir / "pic.h", "old header\n");
    WriteFileBytes(dir / "pic.c", "old source\n");
    for (const char* name : {"pic.bmp", "pic.h", "pic.c"}) chmod((dir / name).c_str(), 0666);
    const std::optional<testsupport::ProgramRun> run = LumiAsOrdinaryUser({"pic.bmp"}, dir.path());
    if (!run) GTEST_SKIP() << "needs setpriv when run as root";
    chmod(dir.path().c_str(), c.directoryMode);
    const ProgramResult r = testsupport::RunProgram(*run);
    chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), "old header\n");
    EXPECT_EQ(ReadFileBytes(dir / "pic.c"), "old source\n");
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"pic.bmp", "pic.c", "pic.h"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreplaceableOutputs,
    ::testing::Values(
        // Writable files in a directory that takes no new file (as root: one
        // that only root may write to).
        UnreplaceableCase{"directory_takes_no_new_file", 0555, false,
                          "lumi: pic.h: cannot create the new file beside it: Permission denied\n"},
        // Files everybody may write, owned by root, in a directory like /tmp:
        // only their owner may rename over them.
        UnreplaceableCase{"another_users_file_in_a_sticky_directory", 01777, true,
                          "lumi: pic.h: cannot replace: Operation not permitted\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumitest
