// The map's stated rules on inputs built to tell them apart: which flip names
// a tile that two flips reach, where each entry lands among several screen
// blocks in both directions, and which pixels decide a tile's palette bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lumi/diagnostics.h"
#include "lumi/gba/palette_banks.h"
#include "lumi/gba/tile_map.h"

namespace lumi {
namespace {

// Two corners set: the same tile turned half way round, so its horizontal
// and its vertical mirror are one pattern (the other two corners).
TilePixels TwoCorners(std::uint8_t value) {
    TilePixels t{};
    t[0] = value;
    t[63] = value;
    return t;
}

TEST(FlipPreference, HorizontalBeforeVerticalWhenBothMatch) {
    for (const std::uint8_t value : {std::uint8_t{1}, std::uint8_t{9}}) {
        SCOPED_TRACE(int{value});
        const TilePixels stored = TwoCorners(value);
        const TilePixels other = Mirrored(stored, true, false);
        ASSERT_EQ(other, Mirrored(stored, false, true));
        ASSERT_NE(other, stored);
        const TileMap map = BuildTileMap({stored, other, stored, other}, {}, {});
        ASSERT_EQ(map.tiles.size(), 1u);
        EXPECT_EQ(map.entries,
                  (std::vector<std::uint16_t>{0, kFlipHorizontal, 0, kFlipHorizontal}));
    }
}

// Every entry a value of its own: entry (x, y) lands in block
// (y / 32) * blocks across + x / 32, at (y % 32) * 32 + x % 32 in it; the
// rest is the fill. Square, wide and tall maps of several blocks each tell
// row-major from column-major blocks.
TEST(Screenblocks, EachEntryLandsInItsBlockRowMajor) {
    struct Size {
        std::uint32_t width, height;
    };
    for (const Size size : {Size{64, 64}, Size{96, 40}, Size{40, 96}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        std::vector<std::uint16_t> entries;
        for (std::uint32_t y = 0; y < size.height; ++y)
            for (std::uint32_t x = 0; x < size.width; ++x)
                entries.push_back(static_cast<std::uint16_t>(y * 128 + x + 1));
        const ScreenblockMap out = ToScreenblocks(entries, size.width, size.height, 0);
        const std::uint32_t across = (size.width + 31) / 32, down = (size.height + 31) / 32;
        ASSERT_EQ(out.entries.size(), std::size_t{across} * down * 1024);
        std::size_t filled = 0;
        for (std::uint32_t y = 0; y < size.height; ++y) {
            for (std::uint32_t x = 0; x < size.width; ++x) {
                const std::size_t at = ((y / 32) * across + x / 32) * 1024 + (y % 32) * 32 + x % 32;
                ASSERT_EQ(out.entries[at], y * 128 + x + 1) << x << "," << y;
                ++filled;
            }
        }
        EXPECT_EQ(std::count(out.entries.begin(), out.entries.end(), 0),
                  static_cast<std::ptrdiff_t>(out.entries.size() - filled));
    }
}

// One 8 x 8 tile per case, `pixels` row by row (repeated to fill the tile).
std::vector<std::uint8_t> Tile(const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> tile(64);
    for (std::size_t k = 0; k < 64; ++k) tile[k] = pixels[k % pixels.size()];
    return tile;
}

// Only a pixel whose index within its bank is not 0 counts: entry 0 of
// every bank is transparent, whatever the bank.
TEST(BankOpacity, TransparentPixelsOfAnyBankDecideNothing) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> pixels;
        std::uint8_t bank;
    };
    const Case cases[] = {
        {"only_transparent_of_bank_3", {0x30}, 0},
        {"transparent_of_banks_1_and_5", {0x10, 0x50}, 0},
        {"bank_2_with_transparent_of_bank_1", {0x10, 0x21, 0x2F}, 2},
        {"bank_7_with_transparent_of_banks_0_and_15", {0x00, 0xF0, 0x7A}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BanksFromIndices(Tile(c.pixels), 8, 8), std::vector<std::uint8_t>{c.bank});
    }
}

// The tile that mixes banks is named with the first pixel of its second
// opaque bank; transparent pixels of a third bank before them change neither.
TEST(BankOpacity, AMixedTileNamesItsOpaqueBanks) {
    std::vector<std::uint8_t> tile(64, 0x30);
    tile[9] = 0x12;   // 1,1: bank 1
    tile[20] = 0x40;  // transparent in bank 4
    tile[21] = 0x25;  // 5,2: bank 2
    try {
        BanksFromIndices(tile, 8, 8);
        FAIL() << "a tile of banks 1 and 2 converted";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the tile at 0,0 mixes palette banks 1 and 2 (at 4 bpp a tile uses one bank "
                  "of 16 colours)");
        EXPECT_EQ(error.pixel(), (PixelPosition{5, 2}));
    }
}

}  // namespace
}  // namespace lumi
