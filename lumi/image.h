// A decoded picture as every reader hands it to the conversion: either palette
// indices with the file's own palette, or direct colours.
#pragma once

#include <cstdint>
#include <vector>

namespace lumi {

struct Rgba {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const Rgba&) const = default;
};

struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Palette images: the file's palette in its own order and size (alpha from
    // a PNG's tRNS, 255 elsewhere) and one index per pixel, row by row from the
    // top. An index may lie past the palette only where the reader refused it.
    bool hasPalette = false;
    std::vector<Rgba> palette;
    std::vector<std::uint8_t> indices;
    // Images without a palette: one colour per pixel, row by row from the top.
    std::vector<Rgba> pixels;
};

}  // namespace lumi
