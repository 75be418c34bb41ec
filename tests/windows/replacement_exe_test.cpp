// The Windows programs' replacement under wine where runs meet: long names,
// several runs writing one output at once, and Ctrl-C at any moment. Only
// regular files: never a symbolic link, since deleting a name that is a link
// under wine deletes its target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// What the Linux converter of this tree writes under the same name.
std::string LinuxHeader(const std::string& program, const std::string& name) {
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", exe_test::kSample);
    testsupport::RunProgram(exe_test::LinuxProgram(program), {"ship.pcx", name}, dir.path());
    return ReadFileBytes(dir / name);
}

bool HasNewFile(const std::string& dir) {
    for (const std::string& name : DirectoryEntries(dir))
        if (name.find(".lumi-") != std::string::npos) return true;
    return false;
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

// Starts a program of the Windows build without waiting, all three
// standard streams on /dev/null.
pid_t StartExe(const std::string& program, const std::vector<std::string>& args,
               const std::string& dir) {
    const std::string runner = testsupport::ProgramRunner();
    const std::string exe = BuiltProgram(program);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        signal(SIGINT, SIG_DFL);
        std::vector<char*> argv{const_cast<char*>(runner.c_str()), const_cast<char*>(exe.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(runner.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Waits at most `limit` for the process; false when it was still running
// (it is then killed).
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(5ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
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
            runs.push_back(StartExe("lumicast", {"ship.pcx", "out.h"}, dir.path()));
        for (pid_t pid : runs) {
            int status = 0;
            ASSERT_TRUE(EndsWithin(pid, 60s, status)) << "round " << round;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "round " << round << " status " << status;
        }
        EXPECT_TRUE(ReadFileBytes(dir / "out.h") == expected) << "round " << round;
        EXPECT_FALSE(HasNewFile(dir.path())) << "round " << round;
    }
}

// Ctrl-C (SIGINT under wine) at random moments of a run: the run always
// ends, leaving the old header or the complete new one and no new file. The
// count is what fits a test run: four runs at a time, each in its own
// directory.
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
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunBuiltProgram("lumicast", {"big.pcx"}, dirs[0].path()).exitStatus, 0);
    const auto runTime = std::chrono::steady_clock::now() - started;
    const std::string whole = ReadFileBytes(dirs[0] / "big.h");
    std::mt19937 random(20260105);
    std::uniform_int_distribution<long> delayUs(
        0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 12 / 10);
    int hung = 0;
    for (int run = 0; run < kRuns; run += kAtOnce) {
        std::vector<pid_t> pids;
        for (ScratchDir& dir : dirs) {
            WriteFileBytes(dir / "big.h", kOld);
            pids.push_back(StartExe("lumicast", {"big.pcx"}, dir.path()));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        for (pid_t pid : pids) kill(pid, SIGINT);
        for (std::size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            if (!EndsWithin(pids[i], 15s, status)) {
                ++hung;
                ADD_FAILURE() << "run " << run + static_cast<int>(i) << " still running after 15 s";
                continue;
            }
            const std::string header = ReadFileBytes(dirs[i] / "big.h");
            EXPECT_TRUE(header == kOld || header == whole)
                << "run " << run + static_cast<int>(i) << ": a mixed header";
            EXPECT_FALSE(HasNewFile(dirs[i].path())) << "run " << run + static_cast<int>(i);
        }
    }
    EXPECT_EQ(hung, 0);
}

}  // namespace
