#include "lumi/gba/palette_banks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <numeric>
#include <string>

namespace lumi {

namespace {

constexpr std::size_t kColoursPerBank = 15;
constexpr std::size_t kBanks = 16;
// How often the search for a packing in a number of banks starts afresh.
constexpr std::uint32_t kAttempts = 3;

}  // namespace

namespace {

// The bank of one tile, pixel by pixel, and the error naming its corner, the
// first pixel of a second bank and both banks.
std::uint8_t TileBank(std::span<const std::uint8_t> indices, std::uint32_t width, std::uint32_t tx,
                      std::uint32_t ty) {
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

std::vector<std::uint8_t> BanksFromIndices(std::span<const std::uint8_t> indices,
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

std::uint8_t BankOfImage(std::span<const std::uint8_t> indices, std::uint32_t width) {
    // The lowest and highest bank of the opaque pixels, in one pass without
    // branches: each of 64 lanes keeps its own, which the compiler turns into
    // vector minimums and maximums (one pair over all pixels it does not).
    // Only an image whose lowest and highest differ is searched pixel by
    // pixel for the error.
    constexpr std::size_t kLanes = 64;
    std::array<std::uint8_t, kLanes> low, high;
    low.fill(0xFF);
    high.fill(0);
    const auto fold = [&](std::size_t lane, std::uint8_t index) {
        // All ones for a transparent pixel, which then counts as bank 0xFF
        // for the lowest and 0 for the highest.
        const auto clear = static_cast<std::uint8_t>((index & 15) == 0 ? 0xFF : 0);
        const auto bank = static_cast<std::uint8_t>(index >> 4);
        const auto lowCandidate = static_cast<std::uint8_t>(bank | clear);
        const auto highCandidate = static_cast<std::uint8_t>(bank & ~clear);
        low[lane] = low[lane] < lowCandidate ? low[lane] : lowCandidate;
        high[lane] = high[lane] > highCandidate ? high[lane] : highCandidate;
    };
    const std::uint8_t* pixels = indices.data();
    std::size_t i = 0;
    for (; i + kLanes <= indices.size(); i += kLanes)
        for (std::size_t lane = 0; lane < kLanes; ++lane) fold(lane, pixels[i + lane]);
    for (; i < indices.size(); ++i) fold(0, pixels[i]);
    const std::uint8_t lowest = *std::min_element(low.begin(), low.end());
    const std::uint8_t highest = *std::max_element(high.begin(), high.end());
    if (lowest == 0xFF) return 0;  // no opaque pixel
    if (lowest == highest) return lowest;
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
    return static_cast<std::uint8_t>(bank);  // not reached: the banks differ
}

std::uint8_t HighestBank(std::span<const std::uint8_t> indices) {
    std::uint8_t highest = 0;
    for (std::uint8_t index : indices)
        if ((index & 15) != 0 && (index >> 4) > highest)
            highest = static_cast<std::uint8_t>(index >> 4);
    return highest;
}

std::optional<std::uint8_t> LowestBank(std::span<const std::uint8_t> indices) {
    std::optional<std::uint8_t> lowest;
    for (std::uint8_t index : indices)
        if ((index & 15) != 0 && (!lowest || (index >> 4) < *lowest))
            lowest = static_cast<std::uint8_t>(index >> 4);
    return lowest;
}

namespace {

// The tiles' distinct colour sets: tiles with the same colours share one.
struct ColourSets {
    std::vector<std::vector<std::uint16_t>> sorted;  // each set's colours, ascending
    std::vector<std::size_t> firstTile;              // the first tile that has the set
    std::vector<std::size_t> setOfTile;
    std::vector<std::size_t> placement;  // largest first, ties by first appearance
};

ColourSets DistinctSets(const std::vector<std::vector<std::uint16_t>>& tileColours,
                        const std::vector<PixelPosition>& tileCorner) {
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
    ColourSets sets;
    sets.setOfTile.resize(count);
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
            setIndex[r] = sets.firstTile.size();
            sets.firstTile.push_back(r);
            sets.sorted.push_back(std::move(sorted[r]));
        }
        sets.setOfTile[t] = setIndex[r];
    }
    sets.placement.resize(sets.firstTile.size());
    std::iota(sets.placement.begin(), sets.placement.end(), 0);
    std::stable_sort(sets.placement.begin(), sets.placement.end(),
                     [&](std::size_t a, std::size_t b) {
                         return sets.sorted[a].size() > sets.sorted[b].size();
                     });
    return sets;
}

// A packing of the sets: each bank's colours in the order they joined, and
// the bank of each set.
struct SetPacking {
    std::vector<std::vector<std::uint16_t>> banks;
    std::vector<std::size_t> bankOfSet;
};

// The first pass: each set, in placement order, into the open bank where it
// adds the fewest new colours without passing 15, ties to the lowest; a set
// that fits none opens the next bank. Returns nothing when a set would open
// bank `bankLimit`, and names that set in `overflowSet`.
std::optional<SetPacking> PackByFewestAdded(
    const ColourSets& sets, const std::vector<std::vector<std::uint16_t>>& tileColours,
    std::size_t bankLimit, std::size_t& overflowSet) {
    SetPacking packing;
    packing.bankOfSet.assign(sets.sorted.size(), 0);
    std::vector<std::vector<std::uint16_t>> bankSorted;  // each bank's colours, sorted
    for (std::size_t s : sets.placement) {
        const std::vector<std::uint16_t>& colours = sets.sorted[s];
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
                overflowSet = s;
                return std::nullopt;
            }
            best = bankSorted.size();
            bankSorted.emplace_back();
            packing.banks.emplace_back();
        }
        // Colours join the bank in the order of the tile that brings them:
        // the order they first appear in that tile.
        for (std::uint16_t c : tileColours[sets.firstTile[s]]) {
            if (std::binary_search(bankSorted[best].begin(), bankSorted[best].end(), c)) continue;
            packing.banks[best].push_back(c);
            bankSorted[best].insert(
                std::upper_bound(bankSorted[best].begin(), bankSorted[best].end(), c), c);
        }
        packing.bankOfSet[s] = best;
    }
    return packing;
}

// Colour sets as bit masks over the image's colours numbered densely: at most
// 16 banks of 15 hold at most 240 colours, so 256 bits hold any set that can
// be packed at all.
using ColourMask = std::array<std::uint64_t, 4>;

bool Within(const ColourMask& part, const ColourMask& whole) {
    for (std::size_t w = 0; w < 4; ++w)
        if ((part[w] & ~whole[w]) != 0) return false;
    return true;
}

// The search for a packing in a given number of banks works on the sets that
// lie in no other (a set within another goes wherever that one goes). They
// come in placement order, as dense colour numbers.
struct SearchSets {
    std::vector<std::vector<std::uint8_t>> colours;
    std::vector<std::size_t> set;  // the ColourSets number of each
};

SearchSets LargestSets(const ColourSets& sets, const std::vector<ColourMask>& mask,
                       const std::vector<std::vector<std::uint8_t>>& dense) {
    SearchSets kept;
    // For each colour the kept sets that have it: a set is looked up only
    // against the sets that have its rarest colour.
    std::array<std::vector<std::size_t>, 256> withColour;
    for (std::size_t s : sets.placement) {
        const std::vector<std::uint8_t>& colours = dense[s];
        if (colours.empty()) continue;  // a transparent tile goes anywhere
        const std::vector<std::size_t>* rarest = &withColour[colours[0]];
        for (std::uint8_t c : colours)
            if (withColour[c].size() < rarest->size()) rarest = &withColour[c];
        bool inside = false;
        for (std::size_t k : *rarest)
            if (Within(mask[s], mask[kept.set[k]])) {
                inside = true;
                break;
            }
        if (inside) continue;
        for (std::uint8_t c : colours) withColour[c].push_back(kept.set.size());
        kept.set.push_back(s);
        kept.colours.push_back(colours);
    }
    return kept;
}

// Sets that pairwise cannot share a bank (together more than 15 colours)
// each need their own: a lower bound on the banks, taken greedily over the
// sets in placement order.
std::vector<std::size_t> ApartSets(const SearchSets& kept, const std::vector<ColourMask>& mask) {
    std::vector<std::size_t> apart;  // numbers in `kept`
    for (std::size_t k = 0; k < kept.set.size(); ++k) {
        bool clashes = true;
        for (std::size_t a : apart) {
            std::size_t together = 0;
            for (std::size_t w = 0; w < 4; ++w)
                together += static_cast<std::size_t>(
                    std::popcount(mask[kept.set[k]][w] | mask[kept.set[a]][w]));
            if (together <= kColoursPerBank) {
                clashes = false;
                break;
            }
        }
        if (clashes) apart.push_back(k);
    }
    return apart;
}

// A packing of the kept sets into `banks` banks, by overload and removal.
// The sets that pairwise cannot share a bank start in banks of their own;
// the others are placed where they add the fewest colours, letting banks
// pass 15 (ties to the emptier bank, or on odd attempts the fuller, then the
// lower). Then one set at a time moves out of a bank past 15 into the bank
// where the excess over all banks drops most (then the total of colours), a
// set being barred for a while from the bank it just left so that the
// search does not circle. Deterministic: `attempt` picks the ties and the
// sequence of barring times. Gives up after a bounded number of moves.
std::optional<std::vector<std::uint8_t>> PackInto(const SearchSets& kept,
                                                  const std::vector<std::size_t>& apart,
                                                  std::size_t banks, std::uint32_t attempt) {
    const std::size_t count = kept.colours.size();
    std::vector<std::uint32_t> holders(banks * 256, 0);  // sets in bank b with colour c
    std::vector<std::size_t> size(banks, 0);
    std::vector<std::uint8_t> bankOf(count, 0);
    const auto excess = [](std::size_t n) { return n > kColoursPerBank ? n - kColoursPerBank : 0; };
    const auto added = [&](std::size_t s, std::size_t b) {
        std::size_t n = 0;
        for (std::uint8_t c : kept.colours[s]) n += holders[b * 256 + c] == 0;
        return n;
    };
    const auto freed = [&](std::size_t s, std::size_t b) {
        std::size_t n = 0;
        for (std::uint8_t c : kept.colours[s]) n += holders[b * 256 + c] == 1;
        return n;
    };
    const auto place = [&](std::size_t s, std::size_t b) {
        for (std::uint8_t c : kept.colours[s]) size[b] += holders[b * 256 + c]++ == 0;
        bankOf[s] = static_cast<std::uint8_t>(b);
    };
    const auto lift = [&](std::size_t s) {
        const std::size_t b = bankOf[s];
        for (std::uint8_t c : kept.colours[s]) size[b] -= --holders[b * 256 + c] == 0;
    };

    // Sets that cannot share a bank start in banks of their own.
    std::vector<bool> placed(count, false);
    for (std::size_t i = 0; i < apart.size() && i < banks; ++i) {
        place(apart[i], i);
        placed[apart[i]] = true;
    }
    for (std::size_t s = 0; s < count; ++s) {
        if (placed[s]) continue;
        std::size_t best = 0;
        std::array<std::size_t, 3> bestKey{SIZE_MAX, SIZE_MAX, SIZE_MAX};
        for (std::size_t b = 0; b < banks; ++b) {
            const std::size_t a = added(s, b);
            // Ties to the emptier bank, on a second attempt to the fuller one.
            const std::size_t fill = attempt % 2 == 0 ? size[b] : 255 - size[b];
            const std::array<std::size_t, 3> key{excess(size[b] + a) - excess(size[b]), a, fill};
            if (key < bestKey) {
                bestKey = key;
                best = b;
            }
        }
        place(s, best);
    }

    std::size_t total = 0;
    for (std::size_t b = 0; b < banks; ++b) total += excess(size[b]);
    std::size_t lowest = total;
    // The move number until which set s may not go back into bank b.
    std::vector<std::size_t> barredUntil(count * banks, 0);
    std::uint32_t seed = attempt + 1;  // a fixed sequence varies how long a move stays barred
    // At most 4,000 moves, fewer when the sets are many, so that a map of
    // thousands of distinct sets stays quick: about 60 million looks at a
    // set in a bank per attempt.
    const std::size_t moves =
        std::clamp<std::size_t>(60'000'000 / (std::max<std::size_t>(count, 1) * banks), 100, 4000);
    for (std::size_t move = 1; move <= moves && total > 0; ++move) {
        std::size_t bestSet = SIZE_MAX, bestBank = 0;
        std::ptrdiff_t bestExcess = PTRDIFF_MAX, bestColours = PTRDIFF_MAX;
        for (std::size_t s = 0; s < count; ++s) {
            const std::size_t from = bankOf[s];
            if (size[from] <= kColoursPerBank) continue;
            const std::size_t f = freed(s, from);
            const auto leaving = static_cast<std::ptrdiff_t>(excess(size[from] - f)) -
                                 static_cast<std::ptrdiff_t>(excess(size[from]));
            for (std::size_t to = 0; to < banks; ++to) {
                if (to == from) continue;
                const std::size_t a = added(s, to);
                const std::ptrdiff_t change = leaving +
                                              static_cast<std::ptrdiff_t>(excess(size[to] + a)) -
                                              static_cast<std::ptrdiff_t>(excess(size[to]));
                const bool barred = barredUntil[s * banks + to] >= move;
                const bool record = static_cast<std::ptrdiff_t>(total) + change <
                                    static_cast<std::ptrdiff_t>(lowest);
                if (barred && !record) continue;
                const auto colours =
                    static_cast<std::ptrdiff_t>(a) - static_cast<std::ptrdiff_t>(f);
                if (change < bestExcess || (change == bestExcess && colours < bestColours)) {
                    bestExcess = change;
                    bestColours = colours;
                    bestSet = s;
                    bestBank = to;
                }
            }
        }
        if (bestSet == SIZE_MAX) break;
        const std::size_t from = bankOf[bestSet];
        lift(bestSet);
        place(bestSet, bestBank);
        seed = seed * 1103515245u + 12345u;
        barredUntil[bestSet * banks + from] = move + 7 + (seed >> 16) % 8;
        total = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(total) + bestExcess);
        lowest = std::min(lowest, total);
    }
    if (total > 0) return std::nullopt;
    return bankOf;
}

// The packing of all sets from the kept sets' banks: banks numbered in the
// order of their first kept set; each kept set's colours join its bank in
// placement order, in the order they first appear in its first tile; every
// set then goes to the lowest bank that holds all its colours.
SetPacking FromSearch(const ColourSets& sets, const SearchSets& kept,
                      const std::vector<std::uint8_t>& bankOfKept,
                      const std::vector<std::vector<std::uint16_t>>& tileColours,
                      const std::vector<ColourMask>& mask,
                      const std::vector<std::vector<std::uint8_t>>& dense) {
    SetPacking packing;
    std::vector<std::size_t> number(kBanks, SIZE_MAX);  // the new number of each bank
    std::vector<ColourMask> bankMask;
    for (std::size_t k = 0; k < kept.set.size(); ++k) {
        std::size_t& b = number[bankOfKept[k]];
        if (b == SIZE_MAX) {
            b = packing.banks.size();
            packing.banks.emplace_back();
            bankMask.push_back({});
        }
        const std::size_t s = kept.set[k];
        const std::vector<std::uint16_t>& ordered = tileColours[sets.firstTile[s]];
        const std::vector<std::uint16_t>& sorted = sets.sorted[s];
        for (std::uint16_t c : ordered) {
            const auto at = static_cast<std::size_t>(
                std::lower_bound(sorted.begin(), sorted.end(), c) - sorted.begin());
            const std::uint8_t d = dense[s][at];
            std::uint64_t& word = bankMask[b][d / 64];
            if ((word >> (d % 64) & 1) != 0) continue;
            word |= std::uint64_t{1} << (d % 64);
            packing.banks[b].push_back(c);
        }
    }
    packing.bankOfSet.assign(sets.sorted.size(), 0);
    for (std::size_t s = 0; s < sets.sorted.size(); ++s)
        for (std::size_t b = 0; b < bankMask.size(); ++b)
            if (Within(mask[s], bankMask[b])) {
                packing.bankOfSet[s] = b;
                break;
            }
    return packing;
}

BankPacking ForTiles(const ColourSets& sets, SetPacking packing) {
    BankPacking out;
    out.banks = std::move(packing.banks);
    out.bankOfTile.resize(sets.setOfTile.size());
    for (std::size_t t = 0; t < sets.setOfTile.size(); ++t)
        out.bankOfTile[t] = static_cast<std::uint8_t>(packing.bankOfSet[sets.setOfTile[t]]);
    return out;
}

std::size_t BankLimit(std::uint8_t firstBank) {
    return kBanks - std::min<std::size_t>(firstBank, kBanks - 1);
}

[[noreturn]] void ThrowNoRoom(const ColourSets& sets, std::size_t set,
                              const std::vector<PixelPosition>& tileCorner,
                              std::uint8_t firstBank) {
    const std::size_t tile = sets.firstTile[set];
    const PixelPosition at = tileCorner[tile];
    std::string room = "16 palette banks of 15 colours";
    if (firstBank == 15) room = "palette bank 15 (15 colours)";
    if (firstBank > 0 && firstBank < 15)
        room = "palette banks " + std::to_string(firstBank) + " to 15 (15 colours each)";
    throw BankPackingError("the tile at " + std::to_string(at.x) + "," + std::to_string(at.y) +
                               " does not fit in " + room,
                           at, tile);
}

}  // namespace

BankPacking PackBanksByFewestAdded(const std::vector<std::vector<std::uint16_t>>& tileColours,
                                   const std::vector<PixelPosition>& tileCorner,
                                   std::uint8_t firstBank) {
    const ColourSets sets = DistinctSets(tileColours, tileCorner);
    std::size_t overflowSet = 0;
    std::optional<SetPacking> packing =
        PackByFewestAdded(sets, tileColours, BankLimit(firstBank), overflowSet);
    if (!packing) ThrowNoRoom(sets, overflowSet, tileCorner, firstBank);
    return ForTiles(sets, std::move(*packing));
}

BankPacking PackBanks(const std::vector<std::vector<std::uint16_t>>& tileColours,
                      const std::vector<PixelPosition>& tileCorner, std::uint8_t firstBank) {
    const std::size_t bankLimit = BankLimit(firstBank);
    const ColourSets sets = DistinctSets(tileColours, tileCorner);
    std::size_t overflowSet = 0;
    std::optional<SetPacking> first = PackByFewestAdded(sets, tileColours, bankLimit, overflowSet);
    const std::size_t firstBanks = first ? first->banks.size() : bankLimit + 1;

    // The colours numbered densely; more than the banks can hold cannot fit.
    std::vector<std::uint16_t> all;
    for (const std::vector<std::uint16_t>& s : sets.sorted)
        all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    const std::size_t byColours = (all.size() + kColoursPerBank - 1) / kColoursPerBank;
    if (firstBanks <= std::max<std::size_t>(byColours, 1) || byColours > bankLimit) {
        if (!first) ThrowNoRoom(sets, overflowSet, tileCorner, firstBank);
        return ForTiles(sets, std::move(*first));
    }
    std::vector<ColourMask> mask(sets.sorted.size(), ColourMask{});
    std::vector<std::vector<std::uint8_t>> dense(sets.sorted.size());
    for (std::size_t s = 0; s < sets.sorted.size(); ++s)
        for (std::uint16_t c : sets.sorted[s]) {
            const auto d = static_cast<std::uint8_t>(std::lower_bound(all.begin(), all.end(), c) -
                                                     all.begin());
            dense[s].push_back(d);
            mask[s][d / 64] |= std::uint64_t{1} << (d % 64);
        }
    const SearchSets kept = LargestSets(sets, mask, dense);
    const std::vector<std::size_t> apart = ApartSets(kept, mask);
    const std::size_t lowerBound = std::max({byColours, apart.size(), std::size_t{1}});

    // Fewer banks one at a time, while the search finds a packing.
    std::optional<std::vector<std::uint8_t>> best;
    for (std::size_t banks = std::min(firstBanks - 1, bankLimit); banks >= lowerBound; --banks) {
        std::optional<std::vector<std::uint8_t>> found;
        for (std::uint32_t attempt = 0; attempt < kAttempts && !found; ++attempt)
            found = PackInto(kept, apart, banks, attempt);
        if (!found) break;
        best = std::move(found);
    }
    if (!best) {
        if (!first) ThrowNoRoom(sets, overflowSet, tileCorner, firstBank);
        return ForTiles(sets, std::move(*first));
    }
    return ForTiles(sets, FromSearch(sets, kept, *best, tileColours, mask, dense));
}

}  // namespace lumi
