// Writes the large timing picture as an 8-bit palette PNG through libspng,
// and optionally its raw pixels (one byte each, row by row) for comparisons
// with tools that dump bytes.
#include <spng.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "big_picture.h"

namespace {

std::string EncodePng(const pcxtools::Picture& p) {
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

bool Write(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_big_png SIDE OUTPUT.png [PIXELS.raw]\n";
        return 2;
    }
    const pcxtools::Picture picture = BigPicture(std::atoi(argv[1]));
    const std::string png = EncodePng(picture);
    if (png.empty()) {
        std::cerr << "make_big_png: libspng could not encode the picture\n";
        return 1;
    }
    if (!Write(argv[2], png)) return 1;
    if (argc == 4 && !Write(argv[3], std::string(picture.pixels.begin(), picture.pixels.end())))
        return 1;
    return 0;
}
