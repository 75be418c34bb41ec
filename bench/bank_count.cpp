// Palette banks on art built to fit exactly N banks (tests/support/bank_art.h), for
// N = 2 to 16: the banks that the first pass alone uses (lumi's packing
// before the search) and that the packing uses, over many pictures of each
// size, with the time the packing takes; then both timed on the 262,144
// tiles of a 4096 x 4096 map.
//
// bank_count [PICTURES [LARGEST [PLANTED]]]: pictures per size (50), the
// most colours of a tile that is not planted (8), and whether each hidden
// bank has its planted tile of 8 colours of its own (1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bank_art.h"
#include "lumi/gba/palette_banks.h"

// The banks a packing uses, 17 when it fails (more than 16 needed).
template <typename Pack>
unsigned Banks(Pack pack, const std::vector<std::vector<std::uint16_t>>& tiles,
               const std::vector<lumi::PixelPosition>& corners) {
    try {
        return static_cast<unsigned>(pack(tiles, corners, 0).banks.size());
    } catch (const lumi::ConversionError&) {
        return 17;
    }
}

int main(int argc, char** argv) {
    const unsigned pictures = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 50;
    const unsigned largest = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 8;
    const bool planted = argc > 3 ? std::atoi(argv[3]) != 0 : true;
    std::printf("%4s %8s %14s %14s %10s %12s\n", "N", "tiles", "first pass", "packing", "packing=N",
                "ms (worst)");
    for (unsigned n = 2; n <= 16; ++n) {
        for (std::size_t tilesPerBank : {4, 16, 64}) {
            unsigned firstSum = 0, packedSum = 0, exact = 0, firstMax = 0, packedMax = 0;
            double worst = 0;
            for (unsigned seed = 1; seed <= pictures; ++seed) {
                const auto tiles =
                    bankart::TileColours(n, tilesPerBank * n, seed, largest, planted);
                const std::vector<lumi::PixelPosition> corners(tiles.size());
                const unsigned first = Banks(lumi::PackBanksByFewestAdded, tiles, corners);
                const auto start = std::chrono::steady_clock::now();
                const unsigned packed = Banks(lumi::PackBanks, tiles, corners);
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count();
                worst = std::max(worst, ms);
                firstSum += first;
                packedSum += packed;
                firstMax = std::max(firstMax, first);
                packedMax = std::max(packedMax, packed);
                exact += packed == n;
            }
            std::printf("%4u %8zu %8.2f (%2u) %8.2f (%2u) %6u/%-3u %12.2f\n", n, tilesPerBank * n,
                        double(firstSum) / pictures, firstMax, double(packedSum) / pictures,
                        packedMax, exact, pictures, worst);
        }
    }

    // The packing of a 4096 x 4096 map's tiles, the median of 5 runs.
    const auto tiles = bankart::TileColours(16, 512 * 512, 1, largest, planted);
    const std::vector<lumi::PixelPosition> corners(tiles.size());
    for (const bool search : {false, true}) {
        std::vector<double> ms;
        unsigned banks = 0;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            banks = search ? Banks(lumi::PackBanks, tiles, corners)
                           : Banks(lumi::PackBanksByFewestAdded, tiles, corners);
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("4096 x 4096, N = 16, %s: %u banks, %.1f ms\n",
                    search ? "packing" : "first pass", banks, ms[2]);
    }
}
