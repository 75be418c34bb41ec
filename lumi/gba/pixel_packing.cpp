#include "lumi/gba/pixel_packing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace lumi {

std::size_t PackedRowBytes(std::uint32_t width, int bitsPerPixel) {
    return (std::size_t{width} * static_cast<unsigned>(bitsPerPixel) + 7) / 8;
}

std::vector<std::uint8_t> PackIndexRows(std::vector<std::uint8_t> indices, std::uint32_t width,
                                        std::uint32_t height, int bitsPerPixel) {
    if (bitsPerPixel == 8) return indices;
    const std::size_t rowBytes = PackedRowBytes(width, 4);
    std::vector<std::uint8_t> packed(rowBytes * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = indices.data() + std::size_t{y} * width;
        std::uint8_t* out = packed.data() + y * rowBytes;
        std::uint32_t x = 0;
        for (; x + 1 < width; x += 2) *out++ = static_cast<std::uint8_t>(in[x] | in[x + 1] << 4);
        if (x < width) *out = in[x];
    }
    return packed;
}

std::vector<std::uint8_t> PackColourRows(const std::vector<std::uint16_t>& colours) {
    std::vector<std::uint8_t> packed(2 * colours.size());
    if constexpr (std::endian::native == std::endian::little) {
        // The host's own order is the GBA's: one copy.
        if (!colours.empty()) std::memcpy(packed.data(), colours.data(), packed.size());
    } else {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            packed[2 * i] = static_cast<std::uint8_t>(colours[i]);
            packed[2 * i + 1] = static_cast<std::uint8_t>(colours[i] >> 8);
        }
    }
    return packed;
}

}  // namespace lumi
