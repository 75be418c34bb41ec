// Writes a large 256-colour PCX picture for timing the converters: a mix of
// long runs and noisy stretches, as drawn art has.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "pcx_encode.h"

pcxtools::Picture BigPicture(int side) {
    pcxtools::Picture p;
    p.width = side;
    p.height = side;
    p.pixels.resize(static_cast<std::size_t>(side) * side);
    unsigned seed = 1;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            const bool noisy = ((x / 64) + (y / 64)) % 2 == 0;
            p.pixels[static_cast<std::size_t>(y) * side + x] =
                static_cast<std::uint8_t>(noisy ? (seed >> 16) & 0xFF : (x / 16 + y / 16) & 0xFF);
        }
    }
    for (int i = 0; i < 768; ++i) p.palette[i] = static_cast<std::uint8_t>(i);
    return p;
}

#ifndef BIG_IMAGE_NO_MAIN
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_big_image SIDE OUTPUT.pcx\n";
        return 2;
    }
    const std::string bytes = pcxtools::EncodePcx(BigPicture(std::atoi(argv[1])));
    std::ofstream out(argv[2], std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
#endif
