// Writes the large timing picture as a PCX file.
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "big_picture.h"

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
