// Truecolour maps at 4 bpp as users convert them: lumi packs the tiles'
// colours into the fewest palette banks that the art was made for, and the
// written tiles, map and palette show every pixel in its own colour.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bank_art.h"
#include "lumi_program.h"

namespace lumitest {
namespace {

struct BankArtCase {
    const char* name;
    std::vector<std::vector<std::uint16_t>> tiles;
    unsigned banks;
};

// Two hidden banks that share colour 99; the first pass alone used 3 banks.
const std::vector<std::vector<std::uint16_t>> kTwoHidden = {{8, 3, 1, 5, 2, 7, 4, 6},
                                                            {28, 21, 22, 23, 24, 25, 26, 27},
                                                            {36, 35, 34, 33, 32, 31, 99},
                                                            {46, 41, 42, 43, 44, 45, 99},
                                                            {41, 1},
                                                            {99}};

void PrintTo(const BankArtCase& c, std::ostream* os) {
    *os << c.name;
}

class BankPacking : public testing::TestWithParam<BankArtCase> {};

std::uint16_t Le16At(const std::string& bytes, std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                      static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
}

TEST_P(BankPacking, FewestBanksAndEveryPixelInItsColour) {
    const BankArtCase& c = GetParam();
    // Whole rows of tiles: a tile left empty would be black, one colour more.
    const auto columns = static_cast<std::uint32_t>(c.tiles.size() % 16 == 0 ? 16 : c.tiles.size());
    const std::vector<std::uint8_t> rgb = bankart::DrawTiles(c.tiles, columns, 3);
    const std::uint32_t width = columns * 8;
    const auto height = static_cast<std::uint32_t>(rgb.size() / 3 / width);
    std::vector<Rgb> pixels;
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    ScratchDir dir;
    WriteFileBytes(dir.path() + "/art.bmp", Bmp24(width, height, pixels));
    const ProgramResult r = Lumi({"--bpp", "4", "--map", "-v", "-f", "bin", "art.bmp"}, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE((r.out + r.err).find("lumi: art.bmp: " + std::to_string(c.banks) + " palette banks"),
              std::string::npos)
        << r.out << r.err;

    const std::string palette = ReadFileBytes(dir.path() + "/art.pal.bin");
    const std::string map = ReadFileBytes(dir.path() + "/art.map.bin");
    const std::string tiles = ReadFileBytes(dir.path() + "/art.img.bin");
    ASSERT_EQ(palette.size(), std::size_t{32} * c.banks);
    ASSERT_GE(map.size(), std::size_t{2} * (width / 8) * (height / 8));
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint16_t entry = Le16At(map, (y / 8) * (width / 8) + x / 8);
            const std::uint32_t tile = entry & 0x3FF, bank = entry >> 12;
            const std::uint32_t tx = (entry & 0x400) ? 7 - x % 8 : x % 8;
            const std::uint32_t ty = (entry & 0x800) ? 7 - y % 8 : y % 8;
            ASSERT_LT(tile * 32 + 31, tiles.size());
            const auto byte = static_cast<std::uint8_t>(tiles[tile * 32 + ty * 4 + tx / 2]);
            const unsigned value = tx % 2 ? byte >> 4 : byte & 15;
            ASSERT_NE(value, 0u) << "no pixel is transparent";
            ASSERT_LT(bank, c.banks);
            const Rgb& want = pixels[std::size_t{y} * width + x];
            ASSERT_EQ(Le16At(palette, bank * 16 + value), Bgr15(want)) << "pixel " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Art, BankPacking,
                         testing::Values(BankArtCase{"two_hidden_banks", kTwoHidden, 2},
                                         // The first pass alone failed these: more than 16 banks.
                                         BankArtCase{"sixteen_hidden_banks",
                                                     bankart::TileColours(16, 16 * 40, 7, 8), 16},
                                         BankArtCase{"twelve_hidden_banks",
                                                     bankart::TileColours(12, 12 * 40, 5, 8), 12}),
                         [](const testing::TestParamInfo<BankArtCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lumitest
