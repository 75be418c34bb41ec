// Writes a 256-colour picture as an 8-bit palette PNG through libspng, for
// the sample drawing and the timing pictures.
#pragma once

#include <spng.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pcx_encode.h"

namespace pcxtools {

// The picture with all 256 palette entries; empty when libspng fails.
inline std::string EncodePng(const Picture& p) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            spng_ctx_free);
    if (!ctx) return {};
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(p.width);
    ihdr.height = static_cast<std::uint32_t>(p.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte plte{};
    plte.n_entries = 256;
    for (std::size_t k = 0; k < 256; ++k) {
        plte.entries[k].red = p.palette[3 * k];
        plte.entries[k].green = p.palette[3 * k + 1];
        plte.entries[k].blue = p.palette[3 * k + 2];
    }
    if (spng_set_ihdr(ctx.get(), &ihdr) || spng_set_plte(ctx.get(), &plte)) return {};
    std::vector<std::uint8_t> pixels(p.pixels.begin(), p.pixels.end());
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
