// The output is replaced as a whole: whoever reads it while amendo rewrites it
// in place sees the old header or the complete new one, never a part.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "amendo_test_support.h"

namespace {

using namespace amendo_test;
using testsupport::FileExists;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// About 20 MB, so the rewrite takes long enough to be read many times.
std::string LargeHeader() {
    std::string header =
        "/* box 1\r\n box 2\r\n box 3\r\n box 4 */\r\n#define  ig_WIDTH   512\r\n"
        "const u16 igData[] = {\r\n";
    const std::string row =
        "    0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A,\r\n";
    for (int i = 0; i < 250000; ++i) header += row;
    return header + "};\r\n";
}

TEST(WholeReplacement, AReaderSeesTheOldOrTheCompleteNewHeaderThroughout) {
    ScratchDir dir;
    const std::string old = LargeHeader();
    WriteFileBytes(dir / "big.h", old);
    const pid_t amendo = testsupport::StartDetached("amendo", {"big.h"}, dir.path());
    ASSERT_GT(amendo, 0);
    int status = 0;
    int reads = 0;
    std::vector<std::string> others;  // what was read that is not the old header
    while (!testsupport::DetachedEnded(amendo, status)) {
        std::string now = ReadFileBytes(dir / "big.h");
        ++reads;
        if (now != old && (others.empty() || now != others.back())) others.push_back(now);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string rewritten = ReadFileBytes(dir / "big.h");
    ASSERT_EQ(rewritten.substr(0, 10), "// big.h\r\n");
    EXPECT_EQ(rewritten.substr(rewritten.size() - 4), "};\r\n");
    for (const std::string& seen : others) {
        EXPECT_TRUE(seen == rewritten)
            << "a read of " << seen.size() << " bytes (old " << old.size() << ", new "
            << rewritten.size() << ") found the header neither old nor new";
    }
    EXPECT_EQ(LeftoverNewFiles(dir.path()), std::vector<std::string>{});
    EXPECT_FALSE(FileExists(dir / kTemporaryName));
    RecordProperty("reads", reads);
}

}  // namespace
