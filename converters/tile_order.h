// Puts an image's pixel words into the order of the hardware's 256-colour
// tiles: 8x8 blocks of 32 words, row of tiles by row of tiles.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "image.h"
#include "pixel_words.h"

namespace converters {

// The image's (width x height) / 2 pixel words in tile order, one row of tiles
// at a time, so the order costs one row of tiles of memory instead of a copy
// of the image. Incomplete tiles at the right and bottom edges belong to no
// tile; the words after the last whole tile are zero. The image must outlive
// this and stay unchanged.
class TileOrderWords : public PixelWords {
  public:
    std::span<const std::uint8_t> Next() override;

  private:
    friend std::unique_ptr<TileOrderWords> StartTileOrder(const ImageRecord& image);
    TileOrderWords() = default;

    const ImageRecord* image_ = nullptr;
    std::int64_t tileRows_ = 0;
    std::int64_t tileColumns_ = 0;
    std::int64_t nextTileRow_ = 0;
    std::uint64_t zeroBytesLeft_ = 0;
    std::unique_ptr<std::uint8_t[]> band_;  // one row of tiles
};

// Null when there is no memory for one row of tiles.
std::unique_ptr<TileOrderWords> StartTileOrder(const ImageRecord& image);

}  // namespace converters
