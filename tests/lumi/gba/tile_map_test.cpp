// Tile and flip reduction, the screen-block layout and palette banks.
#include "lumi/gba/tile_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lumi/diagnostics.h"
#include "lumi/gba/palette_banks.h"

namespace lumi {
namespace {

TilePixels Gradient(std::uint8_t seed) {
    TilePixels t{};
    for (std::size_t k = 0; k < 64; ++k) t[k] = static_cast<std::uint8_t>((k * 7 + seed) % 16);
    return t;
}

TilePixels Filled(std::uint8_t value) {
    TilePixels t{};
    t.fill(value);
    return t;
}

// Left half one value, right half another: equal to itself mirrored
// vertically, not horizontally.
TilePixels Halves(std::uint8_t left, std::uint8_t right) {
    TilePixels t{};
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x) t[y * 8 + x] = x < 4 ? left : right;
    return t;
}

TEST(TileReduction, StoresEachTileOnceWithItsFlips) {
    const TilePixels a = Gradient(1), b = Gradient(5);
    const std::vector<TilePixels> positions = {
        a, Mirrored(a, true, false), b, Mirrored(a, false, true), Mirrored(b, true, true), a};
    const TileMap map = BuildTileMap(positions, {}, {});
    ASSERT_EQ(map.tiles.size(), 2u);
    EXPECT_EQ(map.tiles[0], a);
    EXPECT_EQ(map.tiles[1], b);
    const std::vector<std::uint16_t> expected = {
        0, 0 | kFlipHorizontal, 1, 0 | kFlipVertical, 1 | kFlipHorizontal | kFlipVertical, 0};
    EXPECT_EQ(map.entries, expected);
}

TEST(TileReduction, EveryEntryRebuildsItsPosition) {
    std::vector<TilePixels> positions;
    for (int k = 0; k < 300; ++k) {
        const TilePixels base = Gradient(static_cast<std::uint8_t>(k % 13));
        positions.push_back(Mirrored(base, k % 2, k % 3 == 0));
    }
    for (bool flips : {true, false}) {
        const TileMap map = BuildTileMap(positions, {}, {.reduceFlips = flips});
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const std::uint16_t e = map.entries[k];
            EXPECT_EQ(Mirrored(map.tiles[e & 0x3FF], e & kFlipHorizontal, e & kFlipVertical),
                      positions[k]);
            if (!flips) {
                EXPECT_EQ(e & (kFlipHorizontal | kFlipVertical), 0);
            }
        }
        std::set<TilePixels> distinct(map.tiles.begin(), map.tiles.end());
        EXPECT_EQ(distinct.size(), map.tiles.size());
    }
}

TEST(TileReduction, SymmetricTilePrefersNoFlipThenHorizontal) {
    const TilePixels h = Halves(1, 2);
    // Stored as is; its vertical mirror is itself, so no flip is used.
    const TileMap same = BuildTileMap({h, Mirrored(h, false, true)}, {}, {});
    EXPECT_EQ(same.entries, (std::vector<std::uint16_t>{0, 0}));
    // Its horizontal mirror equals its mirror in both directions: horizontal wins.
    const TileMap mirrored = BuildTileMap({h, Halves(2, 1)}, {}, {});
    EXPECT_EQ(mirrored.entries, (std::vector<std::uint16_t>{0, kFlipHorizontal}));
}

TEST(TileReduction, OffKeepsEveryTileAndBanksRideAlong) {
    const TilePixels a = Filled(3);
    const TileMap map = BuildTileMap({a, a, a}, {0, 2, 15}, {.reduceTiles = false});
    EXPECT_EQ(map.tiles.size(), 3u);
    EXPECT_EQ(map.entries, (std::vector<std::uint16_t>{0, 1 | 2 << 12, 2 | 15 << 12}));
    // Tiles that differ only in their bank are one tile.
    const TileMap reduced = BuildTileMap({a, a}, {1, 4}, {});
    EXPECT_EQ(reduced.tiles.size(), 1u);
    EXPECT_EQ(reduced.entries, (std::vector<std::uint16_t>{1 << 12, 4 << 12}));
}

TEST(TileReduction, BlankTileComesFirstAndServesBlankPositions) {
    const TileMap map = BuildTileMap({Filled(4), Filled(0), Filled(4)}, {}, {.blankTile = true});
    ASSERT_EQ(map.tiles.size(), 2u);
    EXPECT_EQ(map.tiles[0], Filled(0));
    EXPECT_EQ(map.entries, (std::vector<std::uint16_t>{1, 0, 1}));
}

TEST(Screenblocks, PadsToWholeBlocksInRowMajorBlockOrder) {
    // 40 x 3 entries: two blocks across, one down.
    std::vector<std::uint16_t> entries(40 * 3);
    for (std::size_t k = 0; k < entries.size(); ++k) entries[k] = static_cast<std::uint16_t>(k + 1);
    const ScreenblockMap sb = ToScreenblocks(entries, 40, 3);
    EXPECT_EQ(sb.width, 64u);
    EXPECT_EQ(sb.height, 32u);
    ASSERT_EQ(sb.entries.size(), 64u * 32u);
    EXPECT_EQ(sb.entries[0], 1);                        // (0,0)
    EXPECT_EQ(sb.entries[31], 32);                      // (31,0)
    EXPECT_EQ(sb.entries[32], 41);                      // (0,1), still the first block
    EXPECT_EQ(sb.entries[1024], 33);                    // (32,0) starts the second block
    EXPECT_EQ(sb.entries[1024 + 32 + 7], 40 + 33 + 7);  // (39,1)
    EXPECT_EQ(sb.entries[1024 + 8], 0);                 // (40,0) is padding
    EXPECT_EQ(sb.entries[3 * 32], 0);                   // (0,3) is padding
}

std::vector<std::uint8_t> TwoTileImage(std::uint8_t left, std::uint8_t right) {
    std::vector<std::uint8_t> indices(16 * 8);
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 16; ++x) indices[y * 16 + x] = x < 8 ? left : right;
    return indices;
}

TEST(BanksFromIndices, HighNibbleOfTheOpaquePixels) {
    auto indices = TwoTileImage(0x23, 0x51);
    indices[0] = 0x70;  // low nibble 0: transparent in any bank, ignored
    EXPECT_EQ(BanksFromIndices(indices, 16, 8), (std::vector<std::uint8_t>{2, 5}));
    EXPECT_EQ(BanksFromIndices(TwoTileImage(0x00, 0x40), 16, 8), (std::vector<std::uint8_t>{0, 0}));
}

TEST(BanksFromIndices, MixedTileNamesItsCornerAndBothBanks) {
    auto indices = TwoTileImage(0x11, 0x11);
    indices[3 * 16 + 12] = 0x31;  // (12,3) in the second tile
    try {
        BanksFromIndices(indices, 16, 8);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("tile at 8,0 mixes palette banks 1 and 3"),
                  std::string::npos)
            << e.what();
        ASSERT_TRUE(e.pixel());
        EXPECT_EQ(*e.pixel(), (PixelPosition{12, 3}));
    }
}

// The whole image's bank at 4 bpp without a map. 131 x 3 pixels: the scan
// takes 64 at a time, so the pixels that matter sit in the first block, a
// later one and the few left over at the end.
struct ImageBankCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint8_t>> pixels;  // offset, index; the rest 0
    std::optional<std::uint8_t> bank;                          // nothing: refused
    PixelPosition second{};                                    // the pixel of the second bank
    const char* banks = "";
};

TEST(BankOfImage, TheOneBankOfTheOpaquePixelsOrThePixelOfASecond) {
    constexpr std::uint32_t kWidth = 131;
    const std::vector<ImageBankCase> cases = {
        {"no opaque pixel: bank 0", {{5, 0x30}, {300, 0xF0}}, 0},
        {"one bank, its transparent entries aside", {{0, 0x31}, {200, 0x3F}, {392, 0x50}}, 3},
        {"only in the last pixels", {{390, 0x72}, {392, 0x71}}, 7},
        {"a second bank in a later block",
         {{1, 0x21}, {129, 0x22}, {140, 0x41}},
         std::nullopt,
         {9, 1},
         "banks 2 and 4"},
        {"a second bank in the last pixels",
         {{70, 0x91}, {392, 0x11}},
         std::nullopt,
         {130, 2},
         "banks 9 and 1"},
        {"a lower bank after a higher one",
         {{0, 0xE1}, {64, 0xE2}, {65, 0x0F}},
         std::nullopt,
         {65, 0},
         "banks 14 and 0"},
    };
    for (const ImageBankCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> indices(kWidth * 3, 0);
        for (const auto& [at, index] : c.pixels) indices[at] = index;
        if (c.bank) {
            EXPECT_EQ(BankOfImage(indices, kWidth), *c.bank);
            continue;
        }
        try {
            BankOfImage(indices, kWidth);
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("the image mixes palette ") + c.banks),
                      std::string::npos)
                << e.what();
            EXPECT_EQ(e.pixel(), c.second);
        }
    }
}

std::vector<std::uint16_t> Range(std::uint16_t from, std::uint16_t count) {
    std::vector<std::uint16_t> out;
    for (std::uint16_t k = 0; k < count; ++k) out.push_back(static_cast<std::uint16_t>(from + k));
    return out;
}

TEST(PackBanks, SubsetsShareAndEveryTileFindsItsColours) {
    const std::vector<std::vector<std::uint16_t>> tiles = {
        Range(10, 3), Range(100, 15), Range(10, 12), Range(100, 4), Range(200, 8), Range(300, 7)};
    std::vector<PixelPosition> corners(tiles.size());
    const BankPacking p = PackBanks(tiles, corners);
    // The 15-colour set fills a bank; the 12 colours take a second that the
    // 3-colour subset joins; 8 and 7 colours share a third.
    ASSERT_EQ(p.banks.size(), 3u);
    EXPECT_EQ(p.bankOfTile, (std::vector<std::uint8_t>{1, 0, 1, 0, 2, 2}));
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const auto& bank = p.banks[p.bankOfTile[t]];
        EXPECT_LE(bank.size(), 15u);
        for (std::uint16_t c : tiles[t])
            EXPECT_NE(std::find(bank.begin(), bank.end(), c), bank.end()) << "tile " << t;
    }
}

}  // namespace
}  // namespace lumi
