// Several amendo runs at once in one directory, as a parallel build starts
// them: they share the temporary file's name, and each header must still get
// exactly its own rewritten lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "amendo_test_support.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

TEST(SharedDirectory, ParallelRunsKeepTheirOwnLines) {
    ScratchDir dir;
    // Each pair is width, then height. Sizes come in mirrored twos with equal pixel counts (2048 x
    // 1024 and 1024 x 2048, 2040 x 1000 and 1000 x 2040), so a mix-up has to be caught by
    // comparing bytes.
    const std::map<std::string, std::pair<int, int>> sizes = {
        {"a.h", {2048, 1024}}, {"b.h", {1024, 2048}}, {"c.h", {2040, 1000}}, {"d.h", {1000, 2040}}};
    std::map<std::string, std::string> original, rewritten;
    for (const auto& [name, size] : sizes) {
        original[name] = amendo_test::MakeLumicastHeader(dir.path(), name, size.first, size.second);
        // Run alone here, amendo itself supplies the expected bytes, so the rounds below compare
        // parallel runs with single ones and do not judge the rewriting as such.
        ASSERT_EQ(amendo_test::RunAmendo(dir.path(), {name}).exitStatus, 0);
        rewritten[name] = ReadFileBytes(dir / name);
    }
    for (int round = 0; round < 5; ++round) {
        // The runs rewrite in place, so every header goes back to its original before the first
        // run starts.
        for (const auto& [name, bytes] : original) WriteFileBytes(dir / name, bytes);
        std::map<std::string, pid_t> runs;
        for (const auto& [name, bytes] : original)
            runs[name] = testsupport::StartDetached("amendo", {name}, dir.path());
        // Waiting begins only once all runs are started; waiting inside the loop above would run
        // them one after another.
        for (const auto& [name, pid] : runs) {
            const int status = testsupport::WaitForDetached(pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << name << " round " << round;
            EXPECT_TRUE(ReadFileBytes(dir / name) == rewritten[name])
                << name << " round " << round << ": holds other lines than its own";
        }
        EXPECT_FALSE(FileExists(dir / amendo_test::kTemporaryName)) << "round " << round;
    }
}

}  // namespace
