// Puts an image's pixel words into the order of the hardware's 256-colour
// tiles: 8x8 blocks of 32 words, row of tiles by row of tiles.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "image.h"

namespace converters {

// Returns width x height bytes of pixel words in tile order. Incomplete tiles
// at the right and bottom edges belong to no tile; the words after the last
// whole tile are zero. When the buffer cannot be had, prints "afu" and
// returns null.
std::unique_ptr<std::uint8_t[]> ReorderIntoTiles(const ImageRecord& image, std::ostream& console);

}  // namespace converters
