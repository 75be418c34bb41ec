// Writes a palette picture as a PNG through libspng, for the sample drawing
// and the timing pictures: 8 bits per pixel by default, or 1, 2 or 4, whose
// rows pack the leftmost pixel in the high bits.
#pragma once

#include <spng.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pcx_encode.h"

namespace pcxtools {

// The picture with the first `entries` colours of its palette (default: all
// 2^bitDepth), each pixel's index kept to the depth's bits; empty when
// libspng fails.
inline std::string EncodePng(const Picture& p, int bitDepth = 8, unsigned entries = 0) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            spng_ctx_free);
    if (!ctx) return {};
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(p.width);
    ihdr.height = static_cast<std::uint32_t>(p.height);
    ihdr.bit_depth = static_cast<std::uint8_t>(bitDepth);
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    const unsigned mask = (1u << bitDepth) - 1;
    if (entries == 0) entries = mask + 1;
    spng_plte plte{};
    plte.n_entries = entries;
    for (std::size_t k = 0; k < entries; ++k) {
        plte.entries[k].red = p.palette[3 * k];
        plte.entries[k].green = p.palette[3 * k + 1];
        plte.entries[k].blue = p.palette[3 * k + 2];
    }
    if (spng_set_ihdr(ctx.get(), &ihdr) || spng_set_plte(ctx.get(), &plte)) return {};
    const auto width = static_cast<std::size_t>(p.width);
    const std::size_t stride = (width * static_cast<unsigned>(bitDepth) + 7) / 8;
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(p.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(p.height); ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t bit = x * static_cast<unsigned>(bitDepth);
            const unsigned index = p.pixels[y * width + x] & mask;
            pixels[y * stride + bit / 8] |=
                static_cast<std::uint8_t>(index << (8 - bitDepth - bit % 8));
        }
    }
    if (spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE))
        return {};
    std::size_t size = 0;
    int error = 0;
    void* png = spng_get_png_buffer(ctx.get(), &size, &error);
    if (!png) return {};
    std::string bytes(static_cast<const char*>(png), size);
    std::free(png);
    return bytes;
}

}  // namespace pcxtools
