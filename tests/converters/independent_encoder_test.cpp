// Images written by netpbm's PCX encoder must decode to exactly the colours
// netpbm's own decoder reads from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "pcx_reader.h"
#include "run_program.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

struct Ppm {
    int width = 0, height = 0;
    std::string rgb;
};

Ppm ParsePpm(const std::string& bytes) {
    std::istringstream in(bytes);
    std::string magic;
    int maxval = 0;
    Ppm ppm;
    in >> magic >> ppm.width >> ppm.height >> maxval;
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxval, 255);
    ppm.rgb.assign(std::istreambuf_iterator<char>(in), {});
    return ppm;
}

void Shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class IndependentEncoder : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(IndependentEncoder, DecodesLikeNetpbm) {
    const auto [width, height] = GetParam();
    ScratchDir dir;
    // A picture with long runs, short runs and 200 distinct colours, some of
    // whose indices are 192 and above.
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int colour = (x < width / 3) ? y % 200 : ((x * 7 + y * 3) % 200);
            ppm += static_cast<char>(colour);
            ppm += static_cast<char>(255 - colour);
            ppm += static_cast<char>((colour * 13) & 0xFF);
        }
    }
    WriteFileBytes(dir / "in.ppm", ppm);
    Shell("ppmtopcx -8bit '" + dir / "in.ppm" + "' > '" + dir / "in.pcx" + "' 2>/dev/null");
    Shell("pcxtoppm '" + dir / "in.pcx" + "' > '" + dir / "back.ppm" + "' 2>/dev/null");
    const Ppm theirs = ParsePpm(ReadFileBytes(dir / "back.ppm"));
    ASSERT_EQ(theirs.rgb, ppm.substr(ppm.size() - theirs.rgb.size())) << "netpbm round trip";

    const std::string pcx = ReadFileBytes(dir / "in.pcx");
    std::vector<std::uint8_t> bytes(pcx.begin(), pcx.end());
    converters::MemoryPcxInput input(bytes);
    converters::ImageRecord image;
    converters::PaletteTable palette;
    ASSERT_EQ(converters::DecodePcxImage(input, image, palette).result,
              converters::PcxReadResult::Success);
    ASSERT_EQ(image.width, theirs.width);
    ASSERT_EQ(image.height, theirs.height);
    std::string ours;
    for (std::int64_t i = 0; i < image.PixelCount(); ++i) {
        const auto& entry = palette[image.pixels[i]];
        ours += static_cast<char>(entry.red);
        ours += static_cast<char>(entry.green);
        ours += static_cast<char>(entry.blue);
    }
    EXPECT_TRUE(ours == theirs.rgb) << "decoded colours differ from netpbm's";
}

// Odd widths too: this encoder stores their lines without a padding byte
// (bytes per line = width), which the reader takes as they are.
INSTANTIATE_TEST_SUITE_P(Sizes, IndependentEncoder,
                         ::testing::Values(std::make_pair(64, 40), std::make_pair(200, 3),
                                           std::make_pair(2, 130), std::make_pair(63, 40),
                                           std::make_pair(1, 9), std::make_pair(201, 3)));

}  // namespace
