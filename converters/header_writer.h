// Writes the generated C header: a box comment naming the file, the width and
// height defines, the pixel words and the palette in 15-bit colour, every line
// ended with CR LF and nothing after the final "};".
#pragma once

#include <cstdint>
#include <string_view>

#include "byte_sink.h"
#include "image.h"
#include "pixel_words.h"

namespace converters {

// The hardware's 15-bit colour: red in bits 0-4, green 5-9, blue 10-14.
std::uint16_t ToColour15(const PaletteEntry& entry);

// Writes the whole header to `out` for an image of `width` x `height` pixels:
// the data array holds (width x height) / 2 entries taken from `words`, or as
// many as `words` has when it runs out before (none when it has none).
void WriteImageHeader(ByteSink& out, std::string_view stem, std::int32_t width, std::int32_t height,
                      PixelWords& words, const PaletteTable& palette);

// The same with the words in one buffer of little-endian byte pairs, in the
// order they are to appear (the image's own pixels for row order); null gives
// a data array with no entries.
void WriteImageHeader(ByteSink& out, std::string_view stem, std::int32_t width, std::int32_t height,
                      const std::uint8_t* words, const PaletteTable& palette);

}  // namespace converters
