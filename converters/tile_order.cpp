#include "tile_order.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace converters {

namespace {

constexpr std::int64_t kTileBytes = 64;
// What the words after the last whole tile are taken from.
constexpr std::uint8_t kZeros[64 * 1024] = {};

}  // namespace

std::unique_ptr<TileOrderWords> StartTileOrder(const ImageRecord& image) {
    std::unique_ptr<TileOrderWords> words(new (std::nothrow) TileOrderWords);
    if (!words) return nullptr;
    const std::int64_t w = image.width;
    const std::int64_t h = image.height;
    // Signed division toward zero: an image narrower or lower than 8 pixels,
    // or with a negative size, has no whole tile.
    words->tileColumns_ = w > 0 ? w / 8 : 0;
    words->tileRows_ = h > 0 && words->tileColumns_ > 0 ? h / 8 : 0;
    words->image_ = &image;
    const std::int64_t pixels = image.PixelCount();
    const std::int64_t wordBytes = pixels > 0 ? pixels / 2 * 2 : 0;
    const std::int64_t bandBytes = words->tileColumns_ * kTileBytes;
    words->zeroBytesLeft_ = static_cast<std::uint64_t>(wordBytes - words->tileRows_ * bandBytes);
    if (words->tileRows_ > 0) {
        words->band_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bandBytes)]);
        if (!words->band_) return nullptr;
    }
    return words;
}

std::span<const std::uint8_t> TileOrderWords::Next() {
    if (nextTileRow_ < tileRows_) {
        const std::int64_t w = image_->width;
        const std::uint8_t* pixels = image_->pixels.get();
        const std::int64_t ty = nextTileRow_++;
        std::uint8_t* out = band_.get();
        for (std::int64_t tx = 0; tx < tileColumns_; ++tx) {
            for (std::int64_t r = 0; r < 8; ++r) {
                // A row starts at a whole pixel word, so with an odd width
                // every other row begins one pixel early.
                const std::int64_t firstWord = ((8 * ty + r) * w) / 2 + 4 * tx;
                std::memcpy(out, pixels + 2 * firstWord, 8);
                out += 8;
            }
        }
        return {band_.get(), static_cast<std::size_t>(tileColumns_ * kTileBytes)};
    }
    const std::size_t zeros =
        static_cast<std::size_t>(std::min<std::uint64_t>(zeroBytesLeft_, sizeof kZeros));
    zeroBytesLeft_ -= zeros;
    return {kZeros, zeros};
}

}  // namespace converters
