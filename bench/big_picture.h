// A large 256-colour picture for timing: a mix of long runs and noisy
// stretches, as drawn art has.
#pragma once

#include "pcx_encode.h"

inline pcxtools::Picture BigPicture(int side) {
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
