// amendo killed at random moments while it rewrites a large header in place:
// afterwards the header is untouched, or completely rewritten, or the
// temporary file holds the complete comment pass, so nothing is ever lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "amendo_test_support.h"

namespace {

using namespace std::chrono_literals;
using amendo_test::kTemporaryName;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

TEST(KilledRewrite, NeverLosesTheHeader) {
    ScratchDir dir;
    const std::string original = amendo_test::MakeLumicastHeader(dir.path(), "pic.h", 2048, 1024);

    // What the two finished states look like.
    std::vector<std::string> lines = amendo_test::CrLfLines(original);
    lines[0] = "// ic.h";
    for (int i = 0; i < 3; ++i) lines[1 + i] = amendo_test::kCommentLines2To4[i];
    const std::string commentPass = amendo_test::JoinCrLf(lines);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(amendo_test::RunAmendo(dir.path(), {"pic.h"}).exitStatus, 0);
    const auto runTime = std::chrono::steady_clock::now() - started;
    const std::string rewritten = ReadFileBytes(dir / "pic.h");
    ASSERT_NE(rewritten, original);

    std::mt19937 random(20261224);
    // Up to a little past a whole run, so every phase is hit, the end included.
    std::uniform_int_distribution<long> delayUs(
        0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 13 / 10);
    int untouched = 0, complete = 0, recoverable = 0;
    for (int run = 0; run < 60; ++run) {
        WriteFileBytes(dir / "pic.h", original);
        std::remove((dir / kTemporaryName).c_str());
        const pid_t pid = amendo_test::StartAmendo(dir.path(), "pic.h");
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        const std::string header = ReadFileBytes(dir / "pic.h");
        const bool hasTemporary = FileExists(dir / kTemporaryName);
        if (header == original) {
            ++untouched;
        } else if (header == rewritten) {
            ++complete;
        } else {
            ASSERT_TRUE(hasTemporary) << "run " << run << ": header damaged, no temporary file";
            ASSERT_TRUE(ReadFileBytes(dir / kTemporaryName) == commentPass)
                << "run " << run << ": header damaged and the temporary file incomplete";
            ++recoverable;
        }
    }
    RecordProperty("untouched", untouched);
    RecordProperty("complete", complete);
    RecordProperty("recoverable", recoverable);
    EXPECT_EQ(untouched + complete + recoverable, 60);
}

}  // namespace
