#include "tile_order.h"

#include <cstring>
#include <new>

namespace converters {

std::unique_ptr<std::uint8_t[]> ReorderIntoTiles(const ImageRecord& image, std::ostream& console) {
    const std::int64_t w = image.width;
    const std::int64_t h = image.height;
    const std::int64_t size = w * h;
    std::unique_ptr<std::uint8_t[]> tiles;
    if (size >= 0) tiles.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]);
    if (!tiles) {
        console << "afu" << std::flush;
        return nullptr;
    }

    // Signed division toward zero: an image narrower or lower than 8 pixels,
    // or with a negative size, has no whole tile.
    const std::int64_t tileRows = h > 0 ? h / 8 : 0;
    const std::int64_t tileColumns = w > 0 ? w / 8 : 0;
    const std::uint8_t* pixels = image.pixels.get();
    std::uint8_t* out = tiles.get();
    for (std::int64_t ty = 0; ty < tileRows; ++ty) {
        for (std::int64_t tx = 0; tx < tileColumns; ++tx) {
            for (std::int64_t r = 0; r < 8; ++r) {
                // A row starts at a whole pixel word, so with an odd width
                // every other row begins one pixel early.
                const std::int64_t firstWord = ((8 * ty + r) * w) / 2 + 4 * tx;
                std::memcpy(out, pixels + 2 * firstWord, 8);
                out += 8;
            }
        }
    }
    std::memset(out, 0, static_cast<std::size_t>(tiles.get() + size - out));
    return tiles;
}

}  // namespace converters
