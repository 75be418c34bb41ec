// Runs of the built lumi on a big picture ended by SIGINT, SIGTERM or
// SIGKILL at random moments: every output must then hold either its old
// content or its complete new content, never a part of either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "lumi_program.h"

namespace lumitest {
namespace {

using Clock = std::chrono::steady_clock;

// A palette picture of `width` x `height` whose C source runs to megabytes.
std::string BigPicture(std::uint32_t width, std::uint32_t height, unsigned seed) {
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < 256; ++i)
        palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7)});
    std::vector<std::uint8_t> indices(std::size_t{width} * height);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<std::uint8_t>((i * seed + i / width) % 256);
    return Bmp8(width, height, palette, indices);
}

// Waits up to 20 s for a run the shared detached start began; false when it
// had to be killed.
bool Reap(pid_t pid) {
    int status = 0;
    return testsupport::WaitForDetached(pid, std::chrono::seconds(20), status);
}

struct Outputs {
    std::string header;
    std::string source;
};

Outputs Read(const ScratchDir& dir) {
    return {ReadFileBytes(dir / "big.h"), ReadFileBytes(dir / "big.c")};
}

std::string Describe(const std::string& got, const std::string& old, const std::string& fresh) {
    if (got == old) return "old";
    if (got == fresh) return "new";
    return "partial or foreign content of " + std::to_string(got.size()) + " bytes (old " +
           std::to_string(old.size()) + ", new " + std::to_string(fresh.size()) + ")";
}

TEST(InterruptedRun, LeavesOldOrNewOutputsNeverPartial) {
    ScratchDir dir;
    // Different heights, so the headers differ too.
    WriteFileBytes(dir / "old.bmp", BigPicture(2048, 2048, 7));
    WriteFileBytes(dir / "new.bmp", BigPicture(2048, 2040, 13));
    const std::vector<std::string> makeNew{"-o", "big", "-n", "big", "new.bmp"};

    // The complete outputs of each picture, and how long a whole run takes.
    ASSERT_EQ(Lumi(makeNew, dir.path()).exitStatus, 0);
    const Outputs fresh = Read(dir);
    const auto started = Clock::now();
    ASSERT_EQ(Lumi({"-o", "big", "-n", "big", "old.bmp"}, dir.path()).exitStatus, 0);
    const auto runTime = Clock::now() - started;
    const Outputs old = Read(dir);
    ASSERT_NE(old.header, fresh.header);
    ASSERT_NE(old.source, fresh.source);

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Moments from the start to a little past the run's usual end.
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count() * 6 / 5);
    int endedOld = 0, endedNew = 0;
    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        for (int trial = 0; trial < 8; ++trial) {
            // Back to the old outputs, without what an earlier kill left.
            for (const std::string& name : testsupport::DirectoryEntries(dir.path()))
                if (name != "old.bmp" && name != "new.bmp") std::filesystem::remove_all(dir / name);
            WriteFileBytes(dir / "big.h", old.header);
            WriteFileBytes(dir / "big.c", old.source);

            const auto delay = std::chrono::microseconds(moment(random));
            const pid_t pid = testsupport::StartDetached("lumi", makeNew, dir.path());
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(delay);
            kill(pid, signal);
            ASSERT_TRUE(Reap(pid)) << "lumi did not end after signal " << signal;

            const Outputs after = Read(dir);
            SCOPED_TRACE("signal " + std::to_string(signal) + " after " +
                         std::to_string(delay.count()) + " us");
            const std::string header = Describe(after.header, old.header, fresh.header);
            const std::string source = Describe(after.source, old.source, fresh.source);
            ASSERT_TRUE(header == "old" || header == "new") << "big.h: " << header;
            ASSERT_TRUE(source == "old" || source == "new") << "big.c: " << source;
            (source == "new" ? endedNew : endedOld)++;
        }
    }
    RecordProperty("ended_old", endedOld);
    RecordProperty("ended_new", endedNew);
}

// A normal end leaves only the outputs: no temporary file beside them, also
// when an image failed or an output stayed unchanged.
TEST(InterruptedRun, NormalEndsLeaveNoTemporaryFiles) {
    ScratchDir dir;
    WriteFileBytes(dir / "big.bmp", BigPicture(512, 512, 3));
    WriteFileBytes(dir / "bad.bmp", "BM");
    ASSERT_EQ(Lumi({"big.bmp"}, dir.path()).exitStatus, 0);
    WriteFileBytes(dir / "big.bmp", BigPicture(512, 512, 5));
    EXPECT_EQ(Lumi({"--depfile", "all.d", "big.bmp", "bad.bmp"}, dir.path()).exitStatus, 1);
    EXPECT_EQ(Lumi({"--depfile", "all.d", "-f", "bin", "big.bmp"}, dir.path()).exitStatus, 0);
    EXPECT_EQ(Lumi({"--depfile", "all.d", "-f", "bin", "big.bmp"}, dir.path()).exitStatus, 0);
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"all.d", "bad.bmp", "big.bmp", "big.c", "big.h",
                                        "big.img.bin", "big.pal.bin"}));
}

}  // namespace
}  // namespace lumitest
