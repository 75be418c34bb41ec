// Writes the large timing picture as an 8-bit palette PNG through libspng,
// and optionally its raw pixels (one byte each, row by row) for comparisons
// with tools that dump bytes.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "big_picture.h"
#include "png_encode.h"

namespace {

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
    const std::string png = pcxtools::EncodePng(picture);
    if (png.empty()) {
        std::cerr << "make_big_png: libspng could not encode the picture\n";
        return 1;
    }
    if (!Write(argv[2], png)) return 1;
    if (argc == 4 && !Write(argv[3], std::string(picture.pixels.begin(), picture.pixels.end())))
        return 1;
    return 0;
}
