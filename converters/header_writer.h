// Writes the generated C header: a box comment naming the file, the width and
// height defines, the pixel words and the palette in 15-bit colour, every line
// ended with CR LF and nothing after the final "};".
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "byte_sink.h"
#include "image.h"

namespace converters {

enum class PixelOrder {
    Rows,   // pixel words row by row, as they lie in the image
    Tiles,  // pixel words in 8x8 tile order
};

// The text every identifier of the header begins with: the output path's last
// component up to its first dot. A path without a directory loses its first
// character (pic.h gives ic); amendo puts that character back.
std::string DeriveIdentifierStem(std::string_view outputPath);

// The hardware's 15-bit colour: red in bits 0-4, green 5-9, blue 10-14.
std::uint16_t ToColour15(const PaletteEntry& entry);

// Writes the whole header to `out`. With PixelOrder::Tiles the tile step runs
// after the data array's opening; if it fails ("afu" on `console`) the data
// array is written empty and the result is false.
bool WriteImageHeader(ByteSink& out, std::string_view outputPath, const ImageRecord& image,
                      const PaletteTable& palette, PixelOrder order, std::ostream& console);

}  // namespace converters
