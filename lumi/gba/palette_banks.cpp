#include "lumi/gba/palette_banks.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace lumi {

namespace {

constexpr std::size_t kColoursPerBank = 15;
constexpr std::size_t kBanks = 16;

}  // namespace

namespace {

// The bank of one tile, pixel by pixel, and the error naming its corner, the
// first pixel of a second bank and both banks.
std::uint8_t TileBank(const std::vector<std::uint8_t>& indices, std::uint32_t width,
                      std::uint32_t tx, std::uint32_t ty) {
    int bank = -1;
    for (std::uint32_t y = ty * 8; y < ty * 8 + 8; ++y) {
        for (std::uint32_t x = tx * 8; x < tx * 8 + 8; ++x) {
            const std::uint8_t index = indices[std::size_t{y} * width + x];
            if ((index & 15) == 0) continue;
            const int b = index >> 4;
            if (bank < 0) {
                bank = b;
            } else if (b != bank) {
                throw ConversionError("the tile at " + std::to_string(tx * 8) + "," +
                                          std::to_string(ty * 8) + " mixes palette banks " +
                                          std::to_string(bank) + " and " + std::to_string(b) +
                                          " (at 4 bpp a tile uses one bank of 16 colours)",
                                      PixelPosition{x, y});
            }
        }
    }
    return static_cast<std::uint8_t>(bank < 0 ? 0 : bank);
}

}  // namespace

std::vector<std::uint8_t> BanksFromIndices(const std::vector<std::uint8_t>& indices,
                                           std::uint32_t width, std::uint32_t height) {
    const std::uint32_t across = width / 8, down = height / 8;
    std::vector<std::uint8_t> banks(std::size_t{across} * down, 0);
    // The lowest and highest bank of the opaque pixels in each pixel column
    // of a row of tiles: a loop over whole pixel rows without branches, which
    // the compiler vectorises. A tile whose lowest and highest agree has that
    // bank; only a tile that mixes banks is looked at pixel by pixel.
    std::vector<std::uint8_t> lowest(width), highest(width);
    for (std::uint32_t ty = 0; ty < down; ++ty) {
        std::fill(lowest.begin(), lowest.end(), std::uint8_t{0xFF});
        std::fill(highest.begin(), highest.end(), std::uint8_t{0});
        for (std::uint32_t y = ty * 8; y < ty * 8 + 8; ++y) {
            const std::uint8_t* row = indices.data() + std::size_t{y} * width;
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t index = row[x];
                const bool opaque = (index & 15) != 0;
                const auto bank = static_cast<std::uint8_t>(index >> 4);
                const std::uint8_t low = opaque ? bank : std::uint8_t{0xFF};
                const std::uint8_t high = opaque ? bank : std::uint8_t{0};
                lowest[x] = std::min(lowest[x], low);
                highest[x] = std::max(highest[x], high);
            }
        }
        for (std::uint32_t tx = 0; tx < across; ++tx) {
            const auto first = static_cast<std::ptrdiff_t>(tx * 8);
            const std::uint8_t low =
                *std::min_element(lowest.begin() + first, lowest.begin() + first + 8);
            const std::uint8_t high =
                *std::max_element(highest.begin() + first, highest.begin() + first + 8);
            std::uint8_t& bank = banks[std::size_t{ty} * across + tx];
            if (low == 0xFF)
                bank = 0;  // no opaque pixel
            else if (low == high)
                bank = low;
            else
                bank = TileBank(indices, width, tx, ty);  // throws
        }
    }
    return banks;
}

std::uint8_t BankOfImage(const std::vector<std::uint8_t>& indices, std::uint32_t width) {
    int bank = -1;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t index = indices[i];
        if ((index & 15) == 0) continue;
        const int b = index >> 4;
        if (bank < 0) {
            bank = b;
        } else if (b != bank) {
            const PixelPosition at{static_cast<std::uint32_t>(i % width),
                                   static_cast<std::uint32_t>(i / width)};
            throw ConversionError("the image mixes palette banks " + std::to_string(bank) +
                                      " and " + std::to_string(b) +
                                      " (at 4 bpp without a map, the whole image uses one bank of "
                                      "16 colours)",
                                  at);
        }
    }
    return static_cast<std::uint8_t>(bank < 0 ? 0 : bank);
}

std::uint8_t HighestBank(const std::vector<std::uint8_t>& indices) {
    std::uint8_t highest = 0;
    for (std::uint8_t index : indices)
        if ((index & 15) != 0 && (index >> 4) > highest)
            highest = static_cast<std::uint8_t>(index >> 4);
    return highest;
}

std::optional<std::uint8_t> LowestBank(const std::vector<std::uint8_t>& indices) {
    std::optional<std::uint8_t> lowest;
    for (std::uint8_t index : indices)
        if ((index & 15) != 0 && (!lowest || (index >> 4) < *lowest))
            lowest = static_cast<std::uint8_t>(index >> 4);
    return lowest;
}

BankPacking PackBanks(const std::vector<std::vector<std::uint16_t>>& tileColours,
                      const std::vector<PixelPosition>& tileCorner, std::uint8_t firstBank) {
    const std::size_t bankLimit = kBanks - std::min<std::size_t>(firstBank, kBanks - 1);
    const std::size_t count = tileColours.size();
    std::vector<std::vector<std::uint16_t>> sorted(count);
    for (std::size_t k = 0; k < count; ++k) {
        sorted[k] = tileColours[k];
        std::sort(sorted[k].begin(), sorted[k].end());
        sorted[k].erase(std::unique(sorted[k].begin(), sorted[k].end()), sorted[k].end());
        if (sorted[k].size() > kColoursPerBank)
            throw BankPackingError("the tile at " + std::to_string(tileCorner[k].x) + "," +
                                       std::to_string(tileCorner[k].y) + " has " +
                                       std::to_string(sorted[k].size()) +
                                       " colours; a 4 bpp tile holds at most 15 and transparency",
                                   tileCorner[k], k);
    }
    // Distinct sets, in order of first appearance, and the set of each tile.
    std::vector<std::size_t> setOfTile(count);
    std::vector<std::size_t> firstTileOfSet;
    {
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return sorted[a] < sorted[b]; });
        std::vector<std::size_t> representative(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t t = order[k];
            representative[t] =
                (k > 0 && sorted[order[k - 1]] == sorted[t]) ? representative[order[k - 1]] : t;
        }
        std::vector<std::size_t> setIndex(count, SIZE_MAX);
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t r = representative[t];
            if (setIndex[r] == SIZE_MAX) {
                setIndex[r] = firstTileOfSet.size();
                firstTileOfSet.push_back(r);
            }
            setOfTile[t] = setIndex[r];
        }
    }
    const std::size_t sets = firstTileOfSet.size();
    // Largest first, ties by first appearance.
    std::vector<std::size_t> byPlacement(sets);
    std::iota(byPlacement.begin(), byPlacement.end(), 0);
    std::stable_sort(byPlacement.begin(), byPlacement.end(), [&](std::size_t a, std::size_t b) {
        return sorted[firstTileOfSet[a]].size() > sorted[firstTileOfSet[b]].size();
    });

    BankPacking packing;
    std::vector<std::vector<std::uint16_t>> bankSorted;  // each bank's colours, sorted
    std::vector<std::uint8_t> bankOfSet(sets, 0);
    for (std::size_t s : byPlacement) {
        const std::vector<std::uint16_t>& colours = sorted[firstTileOfSet[s]];
        std::size_t best = SIZE_MAX, bestAdded = SIZE_MAX;
        for (std::size_t b = 0; b < bankSorted.size(); ++b) {
            std::size_t added = 0;
            for (std::uint16_t c : colours)
                if (!std::binary_search(bankSorted[b].begin(), bankSorted[b].end(), c)) ++added;
            if (bankSorted[b].size() + added <= kColoursPerBank && added < bestAdded) {
                best = b;
                bestAdded = added;
            }
        }
        if (best == SIZE_MAX) {
            if (bankSorted.size() == bankLimit) {
                const PixelPosition at = tileCorner[firstTileOfSet[s]];
                std::string room = "16 palette banks of 15 colours";
                if (firstBank == 15) room = "palette bank 15 (15 colours)";
                if (firstBank > 0 && firstBank < 15)
                    room =
                        "palette banks " + std::to_string(firstBank) + " to 15 (15 colours each)";
                throw BankPackingError("the tile at " + std::to_string(at.x) + "," +
                                           std::to_string(at.y) + " does not fit in " + room,
                                       at, firstTileOfSet[s]);
            }
            best = bankSorted.size();
            bankSorted.emplace_back();
            packing.banks.emplace_back();
        }
        // Colours join the bank in the order of the tile that brings them:
        // the order they first appear in that tile.
        for (std::uint16_t c : tileColours[firstTileOfSet[s]]) {
            if (std::binary_search(bankSorted[best].begin(), bankSorted[best].end(), c)) continue;
            packing.banks[best].push_back(c);
            bankSorted[best].insert(
                std::upper_bound(bankSorted[best].begin(), bankSorted[best].end(), c), c);
        }
        bankOfSet[s] = static_cast<std::uint8_t>(best);
    }
    packing.bankOfTile.resize(count);
    for (std::size_t t = 0; t < count; ++t) packing.bankOfTile[t] = bankOfSet[setOfTile[t]];
    return packing;
}

}  // namespace lumi
