// lumi.exe under wine: an image's outputs change together there too. Another
// program holds pic.c open without sharing deletion (as an editor or a virus
// scanner may), so its rename is refused once lumi has stopped waiting for it
// (about a second); pic.h, renamed just before, gets its old file back. A
// Ctrl-C meanwhile waits for that and then ends the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "exe_test_support.h"
#include "run_program.h"

namespace {

using namespace std::chrono_literals;
using testsupport::DirectoryEntries;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// wine passes on the low byte of STATUS_CONTROL_C_EXIT (0xC000013A).
constexpr int kCtrlCStatus = 0x3A;

bool HasNewFile(const std::string& dir) {
    for (const std::string& name : DirectoryEntries(dir))
        if (name.find(".lumi-") != std::string::npos) return true;
    return false;
}

// pic.h and pic.c as `lumi pic.pcx` makes them, with pic.c held open by
// hold_open.exe for as long as the object lives.
class HeldSource : public ::testing::Test {
  protected:
    void SetUp() override {
        LUMI_REQUIRE_WINDOWS_BUILD();
        WriteFileBytes(dir_ / "pic.pcx", exe_test::kSample);
        ASSERT_EQ(testsupport::RunBuiltProgram("lumi", {"pic.pcx"}, dir_.path()).exitStatus, 0);
        oldHeader_ = ReadFileBytes(dir_ / "pic.h");
        oldSource_ = ReadFileBytes(dir_ / "pic.c");
        holder_ = testsupport::StartDetached("hold_open", {"pic.c", "held"}, dir_.path());
        ASSERT_GT(holder_, 0);
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!FileExists(dir_ / "held") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(FileExists(dir_ / "held")) << "hold_open did not open pic.c";
    }
    void TearDown() override {
        if (holder_ <= 0) return;
        testsupport::SignalDetached(holder_, SIGKILL);
        int status = 0;
        testsupport::WaitForDetached(holder_, 20s, status);
    }
    void ExpectEveryOldOutput() {
        EXPECT_EQ(ReadFileBytes(dir_ / "pic.h"), oldHeader_) << "pic.h changed without pic.c";
        EXPECT_EQ(ReadFileBytes(dir_ / "pic.c"), oldSource_);
        EXPECT_FALSE(exe_test::LeftBehind([&] { return HasNewFile(dir_.path()); }));
    }

    ScratchDir dir_;
    std::string oldHeader_, oldSource_;
    pid_t holder_ = -1;
};

TEST_F(HeldSource, ARefusedRenameLeavesEveryOldOutput) {
    const testsupport::ProgramResult r =
        testsupport::RunBuiltProgram("lumi", {"--tiles", "pic.pcx"}, dir_.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err.rfind("lumi: pic.c: cannot put the new file in its place: ", 0), 0u) << r.err;
    ExpectEveryOldOutput();
}

// Ctrl-C once pic.h holds its new content, while lumi waits for pic.c: the
// console handler waits until the set is undone, then ends the run.
TEST_F(HeldSource, CtrlCWhileTheSetIsRenamedLeavesEveryOldOutput) {
    const pid_t run = testsupport::StartDetached("lumi", {"--tiles", "pic.pcx"}, dir_.path());
    ASSERT_GT(run, 0);
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!(ended = testsupport::DetachedEnded(run, status)) &&
           ReadFileBytes(dir_ / "pic.h") == oldHeader_ &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    if (!ended) {
        testsupport::SignalDetached(run, SIGINT);
        ASSERT_TRUE(testsupport::WaitForDetached(run, 20s, status)) << "lumi.exe did not end";
    }
    // Ended by the Ctrl-C, or (when it came only after the set was undone)
    // by the refused rename.
    EXPECT_TRUE(WIFEXITED(status) &&
                (WEXITSTATUS(status) == kCtrlCStatus || WEXITSTATUS(status) == 1))
        << "status " << status;
    ExpectEveryOldOutput();
}

}  // namespace
