// Writes truecolour art made to fit exactly N palette banks
// (tests/support/bank_art.h) as a 24-bit BMP, for timing and counting lumi's banks:
//
//   make_bank_art OUT.bmp N TILES [DESIGNS]
//
// TILES tiles, 16 to a row (TILES a multiple of 16); with DESIGNS, the
// tiles repeat that many drawn tiles, as a level built from a tile set does
// (so that lumi's map can name them all).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bank_art.h"

namespace {

void Le(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_bank_art OUT.bmp N TILES [DESIGNS]\n");
        return 2;
    }
    const auto banks = static_cast<unsigned>(std::atoi(argv[2]));
    const auto count = static_cast<std::size_t>(std::atol(argv[3]));
    const std::size_t designs = argc > 4 ? static_cast<std::size_t>(std::atol(argv[4])) : count;
    if (banks < 1 || banks > 16 || count == 0 || count % 16 != 0 || designs == 0) {
        std::fprintf(stderr, "make_bank_art: N from 1 to 16, TILES a multiple of 16\n");
        return 2;
    }
    const std::vector<std::vector<std::uint16_t>> drawn =
        bankart::TileColours(banks, designs, 1, 8);
    const std::uint32_t columns = count >= 512 * 16 ? 512 : 16;
    std::vector<std::uint8_t> rgb;
    {
        // The designs drawn once; the picture repeats them in a fixed order.
        const std::vector<std::uint8_t> once = bankart::DrawTiles(drawn, 1, 2);
        const std::size_t width = std::size_t{columns} * 8, rows = count / columns;
        rgb.resize(width * rows * 8 * 3);
        bankart::Random random(3);
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t d =
                t < designs ? t : random.Below(static_cast<std::uint32_t>(designs));
            for (std::size_t y = 0; y < 8; ++y)
                for (std::size_t x = 0; x < 8; ++x)
                    for (std::size_t k = 0; k < 3; ++k)
                        rgb[(((t / columns) * 8 + y) * width + (t % columns) * 8 + x) * 3 + k] =
                            once[((d * 8 + y) * 8 + x) * 3 + k];
        }
    }
    const std::uint32_t width = columns * 8;
    const auto height = static_cast<std::uint32_t>(rgb.size() / 3 / width);
    const std::uint32_t rowBytes = width * 3;  // a multiple of 4: width is
    std::string bmp = "BM";
    Le(bmp, 54 + rowBytes * height, 4);
    Le(bmp, 0, 4);
    Le(bmp, 54, 4);
    Le(bmp, 40, 4);
    Le(bmp, width, 4);
    Le(bmp, height, 4);
    Le(bmp, 1, 2);
    Le(bmp, 24, 2);
    for (int i = 0; i < 6; ++i) Le(bmp, 0, 4);
    for (std::uint32_t y = height; y-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int k = 2; k >= 0; --k)
                bmp += static_cast<char>(
                    rgb[(std::size_t{y} * width + x) * 3 + static_cast<std::size_t>(k)]);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bmp.data(), 1, bmp.size(), f) != bmp.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
}
