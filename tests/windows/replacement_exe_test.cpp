// The Windows programs' replacement under wine where runs meet: long names,
// several runs writing one output at once, and Ctrl-C at any moment. Only
// regular files: never a symbolic link, since deleting a name that is a link
// under wine deletes its target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "exe_test_support.h"
#include "pcx_encode.h"
#include "run_program.h"

namespace {

using namespace std::chrono_literals;
using testsupport::BuiltProgram;
using testsupport::DirectoryEntries;
using testsupport::ReadFileBytes;
using testsupport::RunBuiltProgram;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

const std::string kOld = "the old header, which must survive\r\n";
// wine passes on the low byte of STATUS_CONTROL_C_EXIT (0xC000013A).
constexpr int kCtrlCStatus = 0x3A;

// What the Linux converter of this tree writes under the same name.
std::string LinuxHeader(const std::string& program, const std::string& name) {
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", exe_test::kSample);
    testsupport::RunProgram(exe_test::LinuxProgram(program), {"ship.pcx", name}, dir.path());
    return ReadFileBytes(dir / name);
}

// The new files in `dir`, each with its size, as a failure names them. One
// may go while it is looked at: wine's server removes it once the run's
// handles are closed.
std::string NewFiles(const std::string& dir) {
    std::string found;
    for (const std::string& name : DirectoryEntries(dir)) {
        if (name.find(".lumi-") == std::string::npos) continue;
        std::error_code error;
        const auto size = std::filesystem::file_size(dir + "/" + name, error);
        if (!error) found += " " + name + " (" + std::to_string(size) + " bytes)";
    }
    return found;
}

bool HasNewFile(const std::string& dir) {
    return !NewFiles(dir).empty();
}

// A name of 244 to 255 bytes leaves no room for NAME.lumi-XXXXXX; a shorter
// new file's name in the same directory still replaces the output whole.
TEST(ExeReplacement, LongNamesAreReplacedWhole) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    for (const char* program : {"lumicast", "lumitile"}) {
        for (const std::size_t length : {244u, 250u, 255u}) {
            const std::string name = std::string(length - 2, 'n') + ".h";
            ScratchDir dir;
            WriteFileBytes(dir / "ship.pcx", exe_test::kSample);
            WriteFileBytes(dir / name, kOld);
            const auto result = RunBuiltProgram(program, {"ship.pcx", name}, dir.path());
            EXPECT_EQ(result.exitStatus, 0) << program << " " << length << ": " << result.err;
            EXPECT_TRUE(ReadFileBytes(dir / name) == LinuxHeader(program, name))
                << program << " " << length;
            EXPECT_FALSE(HasNewFile(dir.path())) << program << " " << length;
        }
    }
}

TEST(ExeReplacement, AmendoRewritesALongName) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    for (const std::size_t length : {244u, 255u}) {
        const std::string name = std::string(length - 2, 'n') + ".h";
        ScratchDir dir;
        WriteFileBytes(dir / "ship.pcx", exe_test::kSample);
        ASSERT_EQ(RunBuiltProgram("lumicast", {"ship.pcx", name}, dir.path()).exitStatus, 0);
        const std::string before = ReadFileBytes(dir / name);
        const auto result = RunBuiltProgram("amendo", {name}, dir.path());
        EXPECT_EQ(result.exitStatus, 0) << length << ": " << result.out;
        const std::string after = ReadFileBytes(dir / name);
        EXPECT_NE(after, before) << length;
        EXPECT_EQ(after.rfind("// ", 0), 0u) << length;
        EXPECT_FALSE(HasNewFile(dir.path())) << length;
    }
}

// A parallel build may start several runs on one output: each waits for the
// others' open files instead of failing with "Access denied".
TEST(ExeReplacement, RunsWritingOneOutputAtOnceAllSucceed) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", exe_test::kSample);
    const std::string expected = LinuxHeader("lumicast", "out.h");
    for (int round = 0; round < 4; ++round) {
        std::vector<pid_t> runs;
        for (int i = 0; i < 6; ++i)
            runs.push_back(
                testsupport::StartDetached("lumicast", {"ship.pcx", "out.h"}, dir.path()));
        for (pid_t pid : runs) {
            int status = 0;
            ASSERT_TRUE(testsupport::WaitForDetached(pid, 60s, status)) << "round " << round;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "round " << round << " status " << status;
        }
        EXPECT_TRUE(ReadFileBytes(dir / "out.h") == expected) << "round " << round;
        EXPECT_FALSE(HasNewFile(dir.path())) << "round " << round;
    }
}

// Ctrl-C (SIGINT under wine) at random moments of a run: the run always
// ends, leaving the old header or the complete new one and no new file. Four
// runs at a time, each in its own directory. Not more runs: wine's own SIGINT
// handler starts the console handler's thread from inside the signal handler,
// and when the signal lands while the program's thread is inside the C
// library's allocator (in wine's start-up or its file-name code) that thread
// waits for its own heap lock for ever, before any code of the program runs.
// That happens about once in 1,500 to 3,000 runs on a quiet machine.
TEST(ExeReplacement, CtrlCAtAnyMomentNeverHangs) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    constexpr int kRuns = 200;
    constexpr int kAtOnce = 4;
    pcxtools::Picture picture;
    picture.width = picture.height = 512;
    picture.pixels.resize(512 * 512);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>((i ^ (i >> 9)) & 0x7F);
    const std::string image = pcxtools::EncodePcx(picture);
    std::vector<ScratchDir> dirs(kAtOnce);
    for (ScratchDir& dir : dirs) WriteFileBytes(dir / "big.pcx", image);
    // The faster of two runs: the first program of a fresh wine session can
    // take seconds to start.
    auto runTime = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 2; ++i) {
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(RunBuiltProgram("lumicast", {"big.pcx"}, dirs[0].path()).exitStatus, 0);
        runTime = std::min(runTime, std::chrono::steady_clock::now() - started);
    }
    const std::string whole = ReadFileBytes(dirs[0] / "big.h");
    std::mt19937 random(20260105);
    std::uniform_int_distribution<long> delayUs(
        0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 12 / 10);
    int hung = 0;
    for (int run = 0; run < kRuns; run += kAtOnce) {
        std::vector<pid_t> pids;
        for (ScratchDir& dir : dirs) {
            WriteFileBytes(dir / "big.h", kOld);
            pids.push_back(testsupport::StartDetached("lumicast", {"big.pcx"}, dir.path()));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        for (pid_t pid : pids) testsupport::SignalDetached(pid, SIGINT);
        for (std::size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            if (!testsupport::WaitForDetached(pids[i], 15s, status)) {
                ++hung;
                ADD_FAILURE() << "run " << run + static_cast<int>(i) << " still running after 15 s";
                continue;
            }
            const std::string header = ReadFileBytes(dirs[i] / "big.h");
            EXPECT_TRUE(header == kOld || header == whole)
                << "run " << run + static_cast<int>(i) << ": a mixed header";
            // Ctrl-C ended the run, or came too late to; never a failure.
            // Before the program's main, wine itself ends it: killed by the
            // signal, or with status 0.
            const bool ended = (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) ||
                               (WIFEXITED(status) &&
                                (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kCtrlCStatus));
            EXPECT_TRUE(ended) << "run " << run + static_cast<int>(i) << " ended with status "
                               << status;
            EXPECT_FALSE(exe_test::LeftBehind([&] { return HasNewFile(dirs[i].path()); }))
                << "run " << run + static_cast<int>(i) << " left" << NewFiles(dirs[i].path())
                << " and ended with status " << status;
        }
    }
    EXPECT_EQ(hung, 0);
}

}  // namespace
