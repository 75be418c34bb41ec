// How lumicast.exe and lumitile.exe replace their output under wine: a failed
// or refused run leaves the old header and no OUTPUT.lumi-XXXXXX file, and the
// image given as its own output stays intact until the complete header
// replaces it. Only regular files and directories: never a symbolic link,
// since deleting a name that is a link under wine deletes its target.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exe_test_support.h"
#include "pcx_encode.h"
#include "run_program.h"

namespace {

using testsupport::BuiltProgram;
using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WithLfLineEnds;
using testsupport::WriteFileBytes;

using exe_test::kSample;
using exe_test::kSizes;
const std::string kOld = "the old header, which must survive\r\n";

// Runs a converter .exe in `dir` under a file size limit of `limitKiB`
// (0: none). wine is ended by SIGXFSZ unless that is ignored, as it is here,
// so the write past the limit fails like a full disk.
ProgramResult RunExe(const std::string& program, const std::vector<std::string>& args,
                     const ScratchDir& dir, int limitKiB = 0) {
    std::string command = "trap '' XFSZ; ";
    if (limitKiB > 0) command += "ulimit -f " + std::to_string(limitKiB) + "; ";
    command += "exec \"$0\" \"$@\"";
    std::vector<std::string> shellArgs{"-c", command, testsupport::ProgramRunner(),
                                       BuiltProgram(program)};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return RunProgram("/bin/sh", shellArgs, dir.path());
}

// A diagnostic line "PROGRAM: PATH: " followed by the system's cause.
void ExpectCause(const ProgramResult& result, const std::string& programAndPath) {
    const std::string err = WithLfLineEnds(result.err);
    EXPECT_EQ(err.rfind(programAndPath, 0), 0u) << err;
    EXPECT_GT(err.size(), programAndPath.size() + 1) << "no cause: " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
}

class ExeOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(ExeOutput, WriteFailureKeepsTheOldHeaderAndLeavesNoNewFile) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    const std::string program = GetParam();
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    WriteFileBytes(dir / "out.h", kOld);
    // The header is about 13 KB; 4 KiB lets the first block fail.
    const auto result = RunExe(program, {"ship.pcx", "out.h"}, dir, 4);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(WithLfLineEnds(result.out), "wtf?" + kSizes);
    ExpectCause(result, program + ": out.h: ");
    EXPECT_EQ(ReadFileBytes(dir / "out.h"), kOld);
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"out.h", "ship.pcx"}));
}

TEST_P(ExeOutput, WriteFailureOfANewHeaderLeavesNoFile) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    const std::string program = GetParam();
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    const auto result = RunExe(program, {"ship.pcx"}, dir, 4);
    EXPECT_EQ(result.exitStatus, 1);
    ExpectCause(result, program + ": ship.h: ");
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()), std::vector<std::string>{"ship.pcx"});
}

TEST_P(ExeOutput, ReadOnlyOutputIsRefusedBeforeAnythingIsMade) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    const std::string program = GetParam();
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    WriteFileBytes(dir / "old.h", kOld);
    // wine shows a file without write permission as read-only.
    chmod((dir / "old.h").c_str(), 0444);
    const auto result = RunExe(program, {"ship.pcx", "old.h"}, dir);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(WithLfLineEnds(result.out), "wtf?" + kSizes);
    ExpectCause(result, program + ": old.h: ");
    EXPECT_EQ(ReadFileBytes(dir / "old.h"), kOld);
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"old.h", "ship.pcx"}));
}

TEST_P(ExeOutput, DirectoryAsOutputIsRefusedBeforeAnythingIsMade) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    const std::string program = GetParam();
    ScratchDir dir;
    WriteFileBytes(dir / "ship.pcx", kSample);
    mkdir((dir / "gfx").c_str(), 0755);
    const auto result = RunExe(program, {"ship.pcx", "gfx"}, dir);
    EXPECT_EQ(result.exitStatus, 1);
    ExpectCause(result, program + ": gfx: ");
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
              (std::vector<std::string>{"gfx", "ship.pcx"}));
    EXPECT_TRUE(testsupport::DirectoryEntries(dir / "gfx").empty());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ExeOutput, ::testing::Values("lumicast", "lumitile"));

// A 1024 x 1024 image, whose PCX file is far smaller than its header.
std::string BigImage() {
    pcxtools::Picture picture;
    picture.width = picture.height = 1024;
    picture.pixels.resize(1024 * 1024);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>((i >> 10) & 0x7F);
    return pcxtools::EncodePcx(picture);
}

TEST(ExeOutput, ImageAsItsOwnOutputStaysIntactUntilTheHeaderIsComplete) {
    LUMI_REQUIRE_WINDOWS_BUILD();
    ScratchDir dir;
    const std::string image = BigImage();
    WriteFileBytes(dir / "big.pcx", image);
    // Room for the image, not for its header of about 5 MB: the failed run
    // leaves the image as it was.
    const int limitKiB = static_cast<int>(image.size() / 1024) + 64;
    ASSERT_LT(limitKiB, 2048);
    auto result = RunExe("lumicast", {"big.pcx", "big.pcx"}, dir, limitKiB);
    EXPECT_EQ(result.exitStatus, 1);
    ExpectCause(result, "lumicast: big.pcx: ");
    EXPECT_TRUE(ReadFileBytes(dir / "big.pcx") == image) << "the image was changed";
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()), std::vector<std::string>{"big.pcx"});

    // Without the limit the complete header replaces it.
    result = RunExe("lumicast", {"big.pcx", "big.pcx"}, dir);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::string header = ReadFileBytes(dir / "big.pcx");
    EXPECT_EQ(header.substr(0, 3), "/**");
    EXPECT_EQ(header.substr(header.size() - 2), "};");
    EXPECT_EQ(testsupport::DirectoryEntries(dir.path()), std::vector<std::string>{"big.pcx"});
}

}  // namespace
