// Draws the bundled sample picture, a small space ship over a starry sky, and
// writes it as a 256-colour PCX file and, where the build has libspng, as a
// PNG palette image with the same 256 colours and indices.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "pcx_encode.h"

#ifdef LUMI_DRAW_PNG
#include "png_encode.h"
#endif

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: draw_sample OUTPUT.pcx [OUTPUT.png]\n";
        return 2;
    }
    pcxtools::Picture p;
    p.width = 64;
    p.height = 32;
    p.pixels.assign(p.width * p.height, 0);
    // Colours 0-31: a blue gradient for the sky; 32: star white; 40-47: hull
    // greys; 48: cockpit cyan; 56-59: engine flame.
    for (int k = 0; k < 32; ++k) {
        p.palette[3 * k] = static_cast<std::uint8_t>(k);
        p.palette[3 * k + 1] = static_cast<std::uint8_t>(k * 2);
        p.palette[3 * k + 2] = static_cast<std::uint8_t>(40 + k * 5);
    }
    auto setColour = [&](int k, int r, int g, int b) {
        p.palette[3 * k] = static_cast<std::uint8_t>(r);
        p.palette[3 * k + 1] = static_cast<std::uint8_t>(g);
        p.palette[3 * k + 2] = static_cast<std::uint8_t>(b);
    };
    setColour(32, 255, 255, 255);
    for (int k = 0; k < 8; ++k) setColour(40 + k, 96 + k * 20, 96 + k * 20, 110 + k * 18);
    setColour(48, 64, 224, 255);
    setColour(56, 255, 240, 96);
    setColour(57, 255, 176, 32);
    setColour(58, 240, 96, 16);
    setColour(59, 160, 32, 8);

    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.pixels[y * p.width + x] = static_cast<std::uint8_t>(y);
    unsigned seed = 12345;
    for (int s = 0; s < 40; ++s) {
        seed = seed * 1103515245u + 12345u;
        p.pixels[(seed >> 8) % p.pixels.size()] = 32;
    }
    // The hull: a wedge pointing right, shaded from top to bottom.
    for (int y = 8; y < 24; ++y) {
        const int half = std::abs(y - 16);
        for (int x = 14; x < 50 - 2 * half; ++x)
            p.pixels[y * p.width + x] = static_cast<std::uint8_t>(40 + (y - 8) / 2);
    }
    for (int y = 13; y < 17; ++y)
        for (int x = 36; x < 42; ++x) p.pixels[y * p.width + x] = 48;
    for (int y = 12; y < 21; ++y)
        for (int x = 6; x < 14; ++x)
            p.pixels[y * p.width + x] = static_cast<std::uint8_t>(56 + (13 - x) / 2);

    std::ofstream out(argv[1], std::ios::binary);
    const std::string bytes = pcxtools::EncodePcx(p);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
    if (argc == 3) {
#ifdef LUMI_DRAW_PNG
        const std::string png = pcxtools::EncodePng(p);
        std::ofstream pngOut(argv[2], std::ios::binary);
        pngOut.write(png.data(), static_cast<std::streamsize>(png.size()));
        if (png.empty() || !pngOut) return 1;
#else
        std::cerr << "draw_sample: this build writes no PNG files (no libspng)\n";
        return 1;
#endif
    }
    return 0;
}
