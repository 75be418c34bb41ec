// amendo ended by a signal at random moments while it rewrites large headers
// in place, alone and beside other runs in the same directory: afterwards
// every header holds exactly its old or its complete new content, and after
// SIGINT, SIGTERM or SIGHUP no new file of the replacement is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <random>
#include <thread>

#include "amendo_test_support.h"

namespace {

using namespace std::chrono_literals;
using amendo_test::LeftoverNewFiles;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

struct Header {
    std::string original;
    std::string rewritten;
};

// Headers of 20 MB and more, made once for all the tests here.
class InterruptedRewrite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        headers_ = new std::map<std::string, Header>;
        ScratchDir made;
        const std::map<std::string, std::pair<int, int>> sizes = {
            {"a.h", {2048, 2048}}, {"b.h", {2048, 2040}}, {"c.h", {2040, 2048}}};
        for (const auto& [name, size] : sizes) {
            Header& h = (*headers_)[name];
            h.original =
                amendo_test::MakeLumicastHeader(made.path(), name, size.first, size.second);
            const auto started = std::chrono::steady_clock::now();
            if (amendo_test::RunAmendo(made.path(), {name}).exitStatus != 0) ADD_FAILURE();
            runTime_ = std::max(runTime_, std::chrono::steady_clock::now() - started);
            h.rewritten = ReadFileBytes(made / name);
        }
    }
    static void TearDownTestSuite() {
        delete headers_;
        headers_ = nullptr;
    }

    void SetUp() override {
        ASSERT_GE(headers_->at("a.h").original.size(), 20u * 1000 * 1000);
        ASSERT_NE(headers_->at("a.h").original, headers_->at("a.h").rewritten);
    }

    // A moment from the start to a little past a whole run, so every phase
    // is hit, the end included.
    std::chrono::microseconds RandomMoment() {
        const long whole = std::chrono::duration_cast<std::chrono::microseconds>(runTime_).count();
        return std::chrono::microseconds(
            std::uniform_int_distribution<long>(0, whole * 13 / 10)(random_));
    }

    // Checks `name` in `dir` after a run ended by `sig` (0: not signalled).
    void ExpectOldOrNew(const ScratchDir& dir, const std::string& name, int sig,
                        const std::string& round) {
        const Header& h = headers_->at(name);
        const std::string now = ReadFileBytes(dir / name);
        EXPECT_TRUE(now == h.original || now == h.rewritten)
            << name << " " << round << ": neither old nor new (" << now.size() << " bytes)";
        if (sig == SIGKILL) return;
        for (const std::string& left : LeftoverNewFiles(dir.path())) {
            EXPECT_NE(left.rfind(name + ".lumi-", 0), 0u)
                << round << ": " << left << " left after signal " << sig;
        }
    }

    static void RemoveLeftovers(const ScratchDir& dir) {
        for (const std::string& left : LeftoverNewFiles(dir.path()))
            std::remove((dir / left).c_str());
    }

    static std::map<std::string, Header>* headers_;
    static std::chrono::steady_clock::duration runTime_;
    std::mt19937 random_{20261224};
};

std::map<std::string, Header>* InterruptedRewrite::headers_ = nullptr;
std::chrono::steady_clock::duration InterruptedRewrite::runTime_{};

class InterruptedAlone : public InterruptedRewrite, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedAlone, LeavesOldOrNewContent) {
    const int sig = GetParam();
    if (testsupport::RunsWindowsPrograms() && sig != SIGKILL && sig != SIGINT)
        GTEST_SKIP() << "wine ends a Windows program on this signal without a console event; "
                        "Windows has only Ctrl-C (SIGINT under wine), Ctrl-Break and closing the "
                        "window, and TerminateProcess (SIGKILL)";
    ScratchDir dir;
    int oldCount = 0, newCount = 0;
    for (int run = 0; run < 12; ++run) {
        WriteFileBytes(dir / "a.h", headers_->at("a.h").original);
        const pid_t pid = testsupport::StartDetached("amendo", {"a.h"}, dir.path());
        std::this_thread::sleep_for(RandomMoment());
        testsupport::SignalDetached(pid, sig);
        int status = 0;
        ASSERT_TRUE(testsupport::WaitForDetached(pid, 60s, status))
            << "run " << run << ": still running 60 s after signal " << sig;
        ExpectOldOrNew(dir, "a.h", sig, "run " + std::to_string(run));
        if (ReadFileBytes(dir / "a.h") == headers_->at("a.h").original)
            ++oldCount;
        else
            ++newCount;
        RemoveLeftovers(dir);
    }
    RecordProperty("old", oldCount);
    RecordProperty("new", newCount);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedAlone,
                         ::testing::Values(SIGKILL, SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(InterruptedRewrite, BesideOtherRunsLeavesEachHeaderOldOrNew) {
    ScratchDir dir;
    // Under wine SIGINT is Ctrl-C and SIGKILL ends the process as
    // TerminateProcess would; SIGTERM has no Windows counterpart.
    const int signals[] = {0, SIGKILL, SIGINT,
                           testsupport::RunsWindowsPrograms() ? SIGINT : SIGTERM};
    for (int round = 0; round < 5; ++round) {
        std::map<std::string, std::pair<pid_t, int>> runs;
        for (const auto& [name, h] : *headers_) WriteFileBytes(dir / name, h.original);
        for (const auto& [name, h] : *headers_) {
            runs[name] = {testsupport::StartDetached("amendo", {name}, dir.path()),
                          signals[std::uniform_int_distribution<int>(0, 3)(random_)]};
        }
        std::this_thread::sleep_for(RandomMoment());
        for (const auto& [name, run] : runs) {
            if (run.second != 0) testsupport::SignalDetached(run.first, run.second);
        }
        for (const auto& [name, run] : runs) {
            const int status = testsupport::WaitForDetached(run.first);
            if (run.second == 0) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
            }
        }
        for (const auto& [name, run] : runs) {
            ExpectOldOrNew(dir, name, run.second, "round " + std::to_string(round));
        }
        RemoveLeftovers(dir);
    }
}

// Repaired lines shown into a pipe that nobody reads any more (amendo ... |
// head) end the run by SIGPIPE in the middle of the repair pass.
TEST(ClosedPipe, EndsTheRunWithTheHeaderOldAndNoNewFile) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS("SIGPIPE, which Windows does not have");
    ScratchDir dir;
    std::string header = "1\r\n2\r\n3\r\n4\r\n";
    for (int i = 0; i < 20000; ++i) header += "icData, icPalette,\r\n";
    WriteFileBytes(dir / "pic.h", header);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string program = testsupport::BuiltProgram("amendo");
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        close(ends[0]);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        signal(SIGPIPE, SIG_DFL);
        execl(program.c_str(), program.c_str(), "pic.h", "pic.h", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[0]);
    close(ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "amendo was not ended by a signal";
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), header);
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
}

}  // namespace
