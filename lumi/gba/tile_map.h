// Background maps: the tile set without repeats and the screen entries that
// name its tiles, with flips and palette banks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lumi {

// A regular map's entry names 1024 tiles, an affine map's 256.
inline constexpr std::size_t kRegularMapTiles = 1024;
inline constexpr std::size_t kAffineMapTiles = 256;

// One 8x8 tile's pixels, row by row: palette indices, at 4 bpp already
// reduced to the bank's 0 to 15.
using TilePixels = std::array<std::uint8_t, 64>;

struct TileMapOptions {
    bool reduceTiles = true;  // false: every position keeps its own tile
    bool reduceFlips = true;  // also match stored tiles mirrored
    bool blankTile = false;   // tile 0 is all zero and serves every blank position
    // The set's first tile in its character block (--tile-offset): every
    // entry's tile index counts from it, the blank tile's too. The caller
    // checks that the last index still fits the map's entries.
    std::uint16_t firstTile = 0;
};

// A regular background's map entry: the tile index in bits 0 to 9, the
// horizontal and vertical flips in bits 10 and 11, the palette bank in bits 12
// to 15.
struct TileMap {
    std::vector<TilePixels> tiles;       // the tile set, in order of first appearance
    std::vector<std::uint16_t> entries;  // one per position, row by row
};

constexpr std::uint16_t kFlipHorizontal = 1 << 10;
constexpr std::uint16_t kFlipVertical = 1 << 11;

// `positions` are the image's tiles in map order (row by row); `banks` the
// palette bank of each (empty: all 0). Equal tiles are found by hashing, so
// the work grows with the number of tiles, not its square. Where a tile
// matches a stored one in several ways, no flip is preferred, then
// horizontal, vertical, both.
TileMap BuildTileMap(const std::vector<TilePixels>& positions,
                     const std::vector<std::uint8_t>& banks, const TileMapOptions& options);
// The same for positions held as bytes, 64 a tile one after the other: the
// pixels of a picture rearranged where they lie.
TileMap BuildTileMap(std::span<const std::uint8_t> positions,
                     const std::vector<std::uint8_t>& banks, const TileMapOptions& options);

TilePixels Mirrored(const TilePixels& tile, bool horizontal, bool vertical);

// The GBA's screen-block layout: the map padded with `fill` to whole blocks
// of 32 x 32 entries, the blocks in row-major order, each block row by row.
struct ScreenblockMap {
    std::vector<std::uint16_t> entries;
    std::uint32_t width = 0;  // entries per row as stored, padded
    std::uint32_t height = 0;
};
ScreenblockMap ToScreenblocks(const std::vector<std::uint16_t>& entries, std::uint32_t width,
                              std::uint32_t height, std::uint16_t fill = 0);

}  // namespace lumi
