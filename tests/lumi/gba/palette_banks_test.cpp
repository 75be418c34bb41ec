// The packing of truecolour tiles' colours into palette banks: the fewest
// banks on art made to fit a known number, never more than the first pass,
// and the order and ties that the manual states.
#include "lumi/gba/palette_banks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "bank_art.h"

namespace lumi {
namespace {

using TileColours = std::vector<std::vector<std::uint16_t>>;

// Every tile's colours lie in its bank; no bank passes 15 or has a colour twice.
void ExpectValid(const TileColours& tiles, const BankPacking& p) {
    ASSERT_EQ(p.bankOfTile.size(), tiles.size());
    for (const std::vector<std::uint16_t>& bank : p.banks) {
        EXPECT_LE(bank.size(), 15u);
        EXPECT_EQ(std::set<std::uint16_t>(bank.begin(), bank.end()).size(), bank.size());
    }
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        ASSERT_LT(p.bankOfTile[t], p.banks.size());
        const std::vector<std::uint16_t>& bank = p.banks[p.bankOfTile[t]];
        for (std::uint16_t c : tiles[t])
            EXPECT_NE(std::find(bank.begin(), bank.end(), c), bank.end()) << "tile " << t;
    }
}

// Two hidden banks, 1-8 with 41-46 and 21-28 with 31-36, both with 99. The
// first pass fills bank 0 with the 8 colours of 1-8 and the 7 of the tile
// 36..31,99, which share none (a tie it gives to the lower bank); 41-46,99
// then fill bank 1, and 41,1 opens a third. The colours come in an order
// other than their numbers'.
const TileColours kTwoHidden = {
    {8, 3, 1, 5, 2, 7, 4, 6},          // 0
    {28, 21, 22, 23, 24, 25, 26, 27},  // 1
    {36, 35, 34, 33, 32, 31, 99},      // 2
    {46, 41, 42, 43, 44, 45, 99},      // 3
    {41, 1},                           // 4
    {99},                              // 5: in either hidden bank
};

TEST(PackBanks, FindsTheTwoBanksThatTheFirstPassMisses) {
    const std::vector<PixelPosition> corners(kTwoHidden.size());
    const BankPacking first = PackBanksByFewestAdded(kTwoHidden, corners);
    ASSERT_EQ(first.banks.size(), 3u);
    // The first pass as it always was: colours in the order of the tile
    // that brings them, the lone 99 in the lowest bank that has it.
    EXPECT_EQ(first.banks[0],
              (std::vector<std::uint16_t>{8, 3, 1, 5, 2, 7, 4, 6, 36, 35, 34, 33, 32, 31, 99}));
    EXPECT_EQ(first.bankOfTile, (std::vector<std::uint8_t>{0, 1, 0, 1, 2, 0}));

    const BankPacking p = PackBanks(kTwoHidden, corners);
    ExpectValid(kTwoHidden, p);
    ASSERT_EQ(p.banks.size(), 2u);
    // Bank 0 is that of the first set placed (8 colours, first to appear);
    // within a bank the sets join largest first, each adding its colours in
    // the order they appear in its tile; 99 lies in both banks and its tile
    // goes to the lower.
    EXPECT_EQ(p.banks[0],
              (std::vector<std::uint16_t>{8, 3, 1, 5, 2, 7, 4, 6, 46, 41, 42, 43, 44, 45, 99}));
    EXPECT_EQ(p.banks[1], (std::vector<std::uint16_t>{28, 21, 22, 23, 24, 25, 26, 27, 36, 35, 34,
                                                      33, 32, 31, 99}));
    EXPECT_EQ(p.bankOfTile, (std::vector<std::uint8_t>{0, 1, 1, 0, 0, 0}));
    // The same tiles give the same packing.
    const BankPacking again = PackBanks(kTwoHidden, corners);
    EXPECT_EQ(again.banks, p.banks);
    EXPECT_EQ(again.bankOfTile, p.bankOfTile);
}

// Art made to fit exactly N banks, N = 2 to 16, small and large, with the
// tiles' largest sets of 8 or 12 colours: the packing uses N, where the
// first pass alone often uses more or fails.
TEST(PackBanks, UsesExactlyTheBanksThatTheArtWasMadeFor) {
    unsigned firstPassOver = 0;
    for (unsigned n = 2; n <= 16; ++n)
        for (const std::size_t perBank : {6, 40})
            for (const unsigned largest : {8u, 12u})
                for (std::uint32_t seed = 1; seed <= 3; ++seed) {
                    const TileColours tiles =
                        bankart::TileColours(n, perBank * n, seed + 100 * n, largest);
                    const std::vector<PixelPosition> corners(tiles.size());
                    const BankPacking p = PackBanks(tiles, corners);
                    SCOPED_TRACE("N " + std::to_string(n) + ", " + std::to_string(tiles.size()) +
                                 " tiles, seed " + std::to_string(seed));
                    ExpectValid(tiles, p);
                    EXPECT_EQ(p.banks.size(), n);
                    try {
                        firstPassOver += PackBanksByFewestAdded(tiles, corners).banks.size() > n;
                    } catch (const BankPackingError&) {
                        ++firstPassOver;
                    }
                }
    // The table holds art that the first pass alone does not pack in N.
    EXPECT_GT(firstPassOver, 40u);
}

// Many pictures of every kind, with palette banks moved up too: never more
// banks than the first pass, and where the first pass fails the packing may
// succeed but not the other way round.
TEST(PackBanks, NeverUsesMoreBanksThanTheFirstPass) {
    unsigned fewer = 0;
    for (std::uint32_t seed = 1; seed <= 120; ++seed) {
        const auto n = 2 + seed % 15;
        const unsigned largest = 2 + seed % 11;
        const TileColours tiles =
            bankart::TileColours(n, 4 + seed * 7 % 300, seed, largest, seed % 3 != 0);
        const std::vector<PixelPosition> corners(tiles.size());
        const auto firstBank = static_cast<std::uint8_t>(seed % 4 == 0 ? seed % 8 : 0);
        std::size_t first = 17;
        try {
            first = PackBanksByFewestAdded(tiles, corners, firstBank).banks.size();
        } catch (const BankPackingError&) {
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        try {
            const BankPacking p = PackBanks(tiles, corners, firstBank);
            ExpectValid(tiles, p);
            EXPECT_LE(p.banks.size(), first);
            EXPECT_LE(p.banks.size(), 16u - firstBank);
            fewer += p.banks.size() < first;
        } catch (const BankPackingError&) {
            EXPECT_EQ(first, 17u) << "the first pass packed what the packing did not";
        }
    }
    EXPECT_GT(fewer, 20u);
}

TEST(PackBanks, FailsOnlyWhereNoPackingFits) {
    // 17 tiles of 15 colours each, apart: 16 banks cannot hold them, and the
    // error names the first tile that found no room, as before.
    TileColours tiles;
    std::vector<PixelPosition> corners;
    for (std::uint16_t k = 0; k < 17; ++k) {
        std::vector<std::uint16_t> colours;
        for (std::uint16_t c = 0; c < 15; ++c)
            colours.push_back(static_cast<std::uint16_t>(k * 20 + c));
        tiles.push_back(colours);
        corners.push_back({static_cast<std::uint32_t>(k * 8), 8});
    }
    try {
        PackBanks(tiles, corners);
        FAIL() << "no error";
    } catch (const BankPackingError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "the tile at 128,8 does not fit in 16 palette banks of 15 colours");
        EXPECT_EQ(e.tile(), 16u);
    }
    tiles.pop_back();
    corners.pop_back();
    EXPECT_EQ(PackBanks(tiles, corners).banks.size(), 16u);
    // Art of 16 hidden banks that the first pass fails on fits from bank 0,
    // and not from bank 1, where 15 banks are left.
    const TileColours art = bankart::TileColours(16, 16 * 40, 7, 8);
    const std::vector<PixelPosition> artCorners(art.size());
    EXPECT_THROW(PackBanksByFewestAdded(art, artCorners), BankPackingError);
    EXPECT_EQ(PackBanks(art, artCorners).banks.size(), 16u);
    try {
        PackBanks(art, artCorners, 1);
        FAIL() << "no error";
    } catch (const BankPackingError& e) {
        EXPECT_NE(std::string(e.what()).find("does not fit in palette banks 1 to 15"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace lumi
