// lumi on palette PNGs of 1, 2 and 4 bits per pixel, written through the
// library lumi reads with: the GBA data is that of the picture, whatever
// depth the file stores it at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumi_program.h"
#include "png_encode.h"

namespace lumitest {
namespace {

// 72 x 48 (nine tiles across, six down), noisy so that no two rows are
// alike, with indices below 2^bits.
pcxtools::Picture Sheet(int bits) {
    pcxtools::Picture p;
    p.width = 72;
    p.height = 48;
    unsigned seed = 3;
    for (int i = 0; i < p.width * p.height; ++i) {
        seed = seed * 1103515245u + 12345u;
        p.pixels.push_back(static_cast<std::uint8_t>((seed >> 16) & ((1u << bits) - 1)));
    }
    for (int i = 0; i < 768; ++i) p.palette[i] = static_cast<std::uint8_t>(i * 7);
    return p;
}

struct PackedCase {
    const char* name;
    std::vector<std::string> options;
    std::uint32_t frameWidth;  // 0: bitmap layout
    std::uint32_t frameHeight;
};

TEST(PackedPng, EachDepthGivesThePicturesTilesAndBitmap) {
    if (!ReadsPng()) GTEST_SKIP() << "no PNG in this build";
    const std::vector<PackedCase> cases = {
        {"4 bpp tiles", {"--tiles"}, 72, 48},
        {"4 bpp bitmap", {}, 0, 0},
        {"4 bpp 8x16 sprites", {"--sprite", "8x16"}, 8, 16},
    };
    for (const int bits : {1, 2, 4}) {
        const pcxtools::Picture sheet = Sheet(bits);
        for (const bool eightBitFile : {false, true}) {
            ScratchDir dir;
            WriteFileBytes(dir / "pic.png",
                           pcxtools::EncodePng(sheet, eightBitFile ? 8 : bits, 1u << bits));
            for (const PackedCase& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << " from a " << (eightBitFile ? 8 : bits)
                                                << "-bit file of " << (1 << bits) << " colours");
                std::vector<std::string> args = c.options;
                args.insert(args.end(), {"--bpp", "4", "-f", "bin", "pic.png"});
                const ProgramResult result = Lumi(args, dir.path());
                ASSERT_EQ(result.exitStatus, 0) << result.err;
                EXPECT_EQ(result.err, "");
                const std::vector<std::uint8_t> ordered =
                    c.frameWidth == 0
                        ? sheet.pixels
                        : InTileOrder(sheet.pixels, 72, 48, c.frameWidth, c.frameHeight);
                EXPECT_EQ(ReadFileBytes(dir / "pic.img.bin"), Packed4(ordered));
            }
        }
    }
}

}  // namespace
}  // namespace lumitest
