// Size fields at the limits of the format in files of under 1 KiB: the
// programs either convert in bounded time or fail cleanly.
#include <gtest/gtest.h>

#include <chrono>

#include "pcx_encode.h"
#include "run_program.h"

namespace {

using namespace std::chrono_literals;
using testsupport::BuiltProgram;
using testsupport::ProgramRun;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// The expected outcome of one pair of size fields. Both programs must give the same output and
// exit status for it.
struct SizeCase {
    const char* name;
    // The header's Xmax and Ymax, each one less than the size it stands for: 639 means 640 columns
    // and -1 means none.
    std::int16_t xmax, ymax;
    // The sizes as printed, field plus one without the 16-bit wrap, so an Xmax of 32767 shows as
    // 32768.
    std::string sizeLines;
    // The rest of standard output after the size lines, empty when the conversion succeeds.
    std::string afterSizes;
    int exitStatus;
};

// GoogleTest calls this to name the parameter in its messages; without it the struct would be
// dumped as raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class ExtremeSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ExtremeSizes, FinishInBoundedTime) {
    LUMI_SKIP_FOR_WINDOWS_PROGRAMS("gigabytes of text into /dev/null, a Linux device");
    const SizeCase& c = GetParam();
    ScratchDir dir;
    // Header and palette block only: every pixel reads past the end as 255.
    WriteFileBytes(dir / "x.pcx", pcxtools::PcxHeader(c.xmax, c.ymax) + pcxtools::PaletteBlock({}));
    for (const char* program : {"lumicast", "lumitile"}) {
        ProgramRun run;
        run.program = BuiltProgram(program);
        // The null device takes the gigabytes of text such sizes make.
        run.args = {"x.pcx", "/dev/null"};
        run.workDir = dir.path();
        // The limit holds for each program's run separately. The two largest cases make about 2^30
        // pixels each.
        run.timeout = 120s;
        auto result = RunProgram(run);
        EXPECT_FALSE(result.timedOut) << program;
        EXPECT_EQ(result.exitStatus, c.exitStatus) << program;
        EXPECT_EQ(result.out, "wtf?" + c.sizeLines + c.afterSizes) << program;
    }
}

// The sign of the product of the wrapped sizes decides the outcome. One wrapped size gives -32768
// * 11, and a width of -4 gives -4 * 101; both are negative and refused. A height of 0 gives a
// product of 0, which succeeds with no pixels.
INSTANTIATE_TEST_SUITE_P(
    Limits, ExtremeSizes,
    ::testing::Values(
        SizeCase{
            "largest_positive", 32766, 32766,
            "height              32767\nwidth               32767\nbits_per_pixel          8\n", "",
            0},
        // 32767 + 1 wraps to -32768 in both sizes: a positive count of 2^30.
        SizeCase{
            "both_wrapped", 32767, 32767,
            "height              32768\nwidth               32768\nbits_per_pixel          8\n", "",
            0},
        SizeCase{
            "one_wrapped", 32767, 10,
            "height                 11\nwidth               32768\nbits_per_pixel          8\n",
            "failed to open pcx file", 1},
        SizeCase{
            "negative_width", -5, 100,
            "height                101\nwidth                  -4\nbits_per_pixel          8\n",
            "failed to open pcx file", 1},
        SizeCase{
            "zero_height", 639, -1,
            "height                  0\nwidth                 640\nbits_per_pixel          8\n", "",
            0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TruncatedFiles, FailCleanlyWithoutTouchingTheOutput) {
    ScratchDir dir;
    const std::string whole =
        pcxtools::PcxHeader(7, 7) + std::string(64, '\x01') + pcxtools::PaletteBlock({});
    // The whole file has 128 + 64 + 769 = 961 bytes. The cuts fall before and inside the header,
    // at its end, in the pixels and in the palette block, and none leaves the 769 bytes a palette
    // block needs.
    for (std::size_t keep : {0, 5, 127, 128, 150, 700}) {
        WriteFileBytes(dir / "cut.pcx", whole.substr(0, keep));
        WriteFileBytes(dir / "cut.h", "old");
        auto result = testsupport::RunBuiltProgram("lumicast", {"cut.pcx"}, dir.path());
        EXPECT_EQ(result.exitStatus, 1) << keep;
        // Only the end is compared, because the size lines before it change with how much of the
        // header is left.
        EXPECT_TRUE(result.out.ends_with("stringfailed to open pcx file"))
            << keep << ": " << result.out;
        // No output name was given, so cut.h is the default one; its old content must survive a
        // failed read.
        EXPECT_EQ(testsupport::ReadFileBytes(dir / "cut.h"), "old");
    }
}

}  // namespace
