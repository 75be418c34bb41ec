// The decoded image and its palette, as the PCX reader fills them and the
// header writer and tile step read them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace converters {

struct ImageRecord {
    // Signed 16-bit sizes taken from the file header: -32768 to 32767.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width x height palette indices, row-major, top row first. Null until the
    // reader has allocated it.
    std::unique_ptr<std::uint8_t[]> pixels;

    std::int64_t PixelCount() const { return std::int64_t{width} * height; }
};

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t unused = 0;
};

using PaletteTable = std::array<PaletteEntry, 256>;

}  // namespace converters
