// Checks every reader applies to the size a file's header claims, before it
// allocates anything for the pixels.
#pragma once

#include <cstdint>
#include <string>

#include "lumi/diagnostics.h"

namespace lumi::readers {

// The largest picture any reader accepts: far beyond anything a GBA shows,
// small enough that the pixel buffers stay within reach of a 32-bit size.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 30;

// Refuses dimensions of 0 and pictures of more than kMaxPixels pixels.
inline void CheckDimensions(const char* format, std::uint64_t width, std::uint64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 0 || height == 0)
        throw ConversionError(std::string(format) + " image of " + size +
                              " pixels has no pixels (width and height must be at least 1)");
    if (width > kMaxPixels || height > kMaxPixels || width * height > kMaxPixels)
        throw ConversionError(std::string(format) + " image of " + size +
                              " pixels is larger than the 2^30 pixels lumi reads");
}

inline std::string Dimensions(std::uint64_t width, std::uint64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Refuses a palette index at or past the end of the palette, naming the pixel.
[[noreturn]] inline void RefuseIndex(const char* format, unsigned index, std::size_t paletteSize,
                                     std::uint32_t x, std::uint32_t y) {
    throw ConversionError(std::string(format) + " pixel uses palette index " +
                              std::to_string(index) + " but the palette has only " +
                              std::to_string(paletteSize) + " colours",
                          PixelPosition{x, y});
}

}  // namespace lumi::readers
