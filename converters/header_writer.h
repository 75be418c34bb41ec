// Writes the generated C header: a box comment naming the file, the width and
// height defines, the pixel words and the palette in 15-bit colour, every line
// ended with CR LF and nothing after the final "};".
#pragma once

#include <cstdint>
#include <string_view>

#include "byte_sink.h"
#include "image.h"

namespace converters {

// The hardware's 15-bit colour: red in bits 0-4, green 5-9, blue 10-14.
std::uint16_t ToColour15(const PaletteEntry& entry);

// Writes the whole header to `out` for an image of `width` x `height` pixels:
// the data array holds (width x height) / 2 entries taken from `words` (pixel
// words as little-endian byte pairs, in the order they are to appear), or no
// entry when `words` is null.
void WriteImageHeader(ByteSink& out, std::string_view stem, std::int32_t width, std::int32_t height,
                      const std::uint8_t* words, const PaletteTable& palette);

}  // namespace converters
