#include "lumi/gba/tile_map.h"

#include <cstring>
#include <unordered_map>

namespace lumi {

namespace {

struct TileHash {
    std::size_t operator()(const TilePixels& t) const {
        // FNV-1a over the 64 bytes, eight at a time.
        std::uint64_t h = 1469598103934665603ull;
        for (std::size_t k = 0; k < 64; k += 8) {
            std::uint64_t chunk = 0;
            for (std::size_t b = 0; b < 8; ++b) chunk |= std::uint64_t{t[k + b]} << (8 * b);
            h = (h ^ chunk) * 1099511628211ull;
            h ^= h >> 29;
        }
        return static_cast<std::size_t>(h);
    }
};

bool IsBlank(const TilePixels& t) {
    for (std::uint8_t p : t)
        if (p != 0) return false;
    return true;
}

}  // namespace

TilePixels Mirrored(const TilePixels& tile, bool horizontal, bool vertical) {
    TilePixels out{};
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t x = 0; x < 8; ++x)
            out[y * 8 + x] = tile[(vertical ? 7 - y : y) * 8 + (horizontal ? 7 - x : x)];
    return out;
}

namespace {

// `tileAt(k)` gives position k's tile.
template <typename TileAt>
TileMap BuildFrom(std::size_t count, TileAt tileAt, const std::vector<std::uint8_t>& banks,
                  const TileMapOptions& options) {
    TileMap map;
    map.entries.reserve(count);
    std::unordered_map<TilePixels, std::uint16_t, TileHash> stored;
    // Each stored tile is entered under all its mirrored forms that are new;
    // the forms are tried in the order of preference, so the first entry for
    // a pixel pattern is the preferred way to reach it.
    auto store = [&](const TilePixels& tile) {
        const auto index = static_cast<std::uint16_t>(map.tiles.size());
        map.tiles.push_back(tile);
        if (!options.reduceTiles) return index;
        stored.emplace(tile, index);
        if (options.reduceFlips) {
            stored.emplace(Mirrored(tile, true, false), index | kFlipHorizontal);
            stored.emplace(Mirrored(tile, false, true), index | kFlipVertical);
            stored.emplace(Mirrored(tile, true, true), index | kFlipHorizontal | kFlipVertical);
        }
        return index;
    };
    if (options.blankTile) store(TilePixels{});
    for (std::size_t k = 0; k < count; ++k) {
        const TilePixels tile = tileAt(k);
        const std::uint16_t bank = banks.empty() ? 0 : static_cast<std::uint16_t>(banks[k] << 12);
        std::uint16_t entry;
        if (options.blankTile && IsBlank(tile)) {
            entry = 0;
        } else if (auto found = options.reduceTiles ? stored.find(tile) : stored.end();
                   found != stored.end()) {
            entry = found->second;
        } else {
            entry = store(tile);
        }
        map.entries.push_back(static_cast<std::uint16_t>((entry + options.firstTile) | bank));
    }
    return map;
}

}  // namespace

TileMap BuildTileMap(const std::vector<TilePixels>& positions,
                     const std::vector<std::uint8_t>& banks, const TileMapOptions& options) {
    return BuildFrom(
        positions.size(), [&](std::size_t k) { return positions[k]; }, banks, options);
}

TileMap BuildTileMap(std::span<const std::uint8_t> positions,
                     const std::vector<std::uint8_t>& banks, const TileMapOptions& options) {
    return BuildFrom(
        positions.size() / 64,
        [&](std::size_t k) {
            TilePixels tile;
            std::memcpy(tile.data(), positions.data() + 64 * k, 64);
            return tile;
        },
        banks, options);
}

ScreenblockMap ToScreenblocks(const std::vector<std::uint16_t>& entries, std::uint32_t width,
                              std::uint32_t height, std::uint16_t fill) {
    constexpr std::uint32_t kBlock = 32;
    ScreenblockMap out;
    out.width = (width + kBlock - 1) / kBlock * kBlock;
    out.height = (height + kBlock - 1) / kBlock * kBlock;
    out.entries.assign(std::size_t{out.width} * out.height, fill);
    const std::uint32_t blocksAcross = out.width / kBlock;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint32_t block = (y / kBlock) * blocksAcross + x / kBlock;
            const std::size_t at =
                std::size_t{block} * kBlock * kBlock + (y % kBlock) * kBlock + x % kBlock;
            out.entries[at] = entries[std::size_t{y} * width + x];
        }
    }
    return out;
}

}  // namespace lumi
