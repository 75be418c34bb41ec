// Truecolour art that fits a known number of 4 bpp palette banks: tiles that
// each draw a subset of one of N hidden banks of 15 colours, as drawn art
// does. Neighbouring hidden banks share two colours and all share an outline
// colour, so colour sets overlap across banks; each hidden bank also has a
// tile of 8 colours of its own, and two such tiles together have 16 colours:
// no packing does with fewer than N banks, and the hidden banks show that N
// are enough.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bankart {

class Random {
  public:
    explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint32_t Below(std::uint32_t n) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ % n;
    }

  private:
    std::uint32_t state_;
};

// The hidden banks' colours as numbers from 0 (the outline).
inline std::vector<std::array<std::uint16_t, 15>> HiddenBanks(unsigned banks) {
    std::vector<std::array<std::uint16_t, 15>> hidden(banks);
    std::uint16_t next = 1;
    std::array<std::uint16_t, 2> sharedWithNext{};
    for (unsigned b = 0; b < banks; ++b) {
        std::size_t k = 0;
        hidden[b][k++] = 0;
        if (b > 0) {
            hidden[b][k++] = sharedWithNext[0];
            hidden[b][k++] = sharedWithNext[1];
        }
        const std::size_t own = b + 1 < banks ? 15 - 2 : 15;
        while (k < own) hidden[b][k++] = next++;
        if (b + 1 < banks)
            for (std::size_t j = 0; j < 2; ++j) hidden[b][k++] = sharedWithNext[j] = next++;
    }
    return hidden;
}

// `tiles` colour sets (at least one per hidden bank), each in the order its
// colours first appear in the tile: the first of each hidden bank has 8
// colours of that bank alone, the others between 1 and `largest` colours of
// a bank picked at random.
inline std::vector<std::vector<std::uint16_t>> TileColours(unsigned banks, std::size_t tiles,
                                                           std::uint32_t seed,
                                                           unsigned largest = 12,
                                                           bool planted = true) {
    const std::vector<std::array<std::uint16_t, 15>> hidden = HiddenBanks(banks);
    Random random(seed);
    std::vector<std::vector<std::uint16_t>> out;
    for (std::size_t t = 0; t < tiles; ++t) {
        const bool plant = planted && t < banks;
        const unsigned b = plant ? static_cast<unsigned>(t) : random.Below(banks);
        std::vector<std::uint16_t> pool(hidden[b].begin(), hidden[b].end());
        // Colours 0 and those of a neighbour sit at the ends of the bank.
        if (plant) pool.assign(hidden[b].begin() + 3, hidden[b].begin() + 11);
        for (std::size_t i = pool.size(); i > 1; --i)
            std::swap(pool[i - 1], pool[random.Below(static_cast<std::uint32_t>(i))]);
        const std::size_t size = plant ? 8 : 1 + random.Below(largest);
        pool.resize(size);
        out.push_back(pool);
    }
    // The planted tiles go to random places, not the top-left corner.
    for (std::size_t i = out.size(); i > 1; --i)
        std::swap(out[i - 1], out[random.Below(static_cast<std::uint32_t>(i))]);
    return out;
}

// A colour number as 8-bit red, green and blue that stay apart as 15-bit
// colours (multiples of 8).
inline std::array<std::uint8_t, 3> ColourOf(std::uint16_t number) {
    return {static_cast<std::uint8_t>((number % 32) * 8),
            static_cast<std::uint8_t>((number / 32 % 32) * 8),
            static_cast<std::uint8_t>(255 - (number * 37 % 32) * 8)};
}

// An image `columns` tiles wide of the tiles' colours, RGB row by row: each
// tile's first pixels show its colours in their order, the rest repeat them
// at random.
inline std::vector<std::uint8_t> DrawTiles(const std::vector<std::vector<std::uint16_t>>& tiles,
                                           std::uint32_t columns, std::uint32_t seed) {
    const auto rows = static_cast<std::uint32_t>((tiles.size() + columns - 1) / columns);
    const std::size_t width = std::size_t{columns} * 8;
    std::vector<std::uint8_t> rgb(width * rows * 8 * 3, 0);
    Random random(seed);
    for (std::size_t t = 0; t < tiles.size(); ++t) {
        const std::vector<std::uint16_t>& colours = tiles[t];
        for (std::size_t p = 0; p < 64; ++p) {
            const std::uint16_t c =
                colours.empty() ? 0
                : p < colours.size()
                    ? colours[p]
                    : colours[random.Below(static_cast<std::uint32_t>(colours.size()))];
            const std::size_t x = (t % columns) * 8 + p % 8, y = (t / columns) * 8 + p / 8;
            const std::array<std::uint8_t, 3> value = ColourOf(c);
            std::copy(value.begin(), value.end(),
                      rgb.begin() + static_cast<std::ptrdiff_t>((y * width + x) * 3));
        }
    }
    return rgb;
}

}  // namespace bankart
