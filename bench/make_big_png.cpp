// Writes the large timing picture as a palette PNG through libspng (8 bits
// per pixel, or 1, 2 or 4 with --bits), and optionally its raw pixels (one
// byte each, row by row) for comparisons with tools that dump bytes. The
// indices wrap within the first --colours entries (default: all that the
// depth holds), so one picture can be saved at several depths. With
// --tile-set N the picture repeats N of its 8x8 tiles, for maps.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "big_picture.h"
#include "png_encode.h"

namespace {

bool Write(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Every 8x8 tile becomes one of the first `count` tiles of the picture, in a
// scattered order: a level drawn from a tile set, which a map reduces.
void RepeatTiles(pcxtools::Picture& picture, int count) {
    const int across = picture.width / 8;
    const std::vector<std::uint8_t> source = picture.pixels;
    for (int ty = 0; ty < picture.height / 8; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            const int from = (tx * 7 + ty * 13) % count;
            const int fx = from % across * 8, fy = from / across * 8;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    picture
                        .pixels[static_cast<std::size_t>(ty * 8 + y) * picture.width + tx * 8 + x] =
                        source[static_cast<std::size_t>(fy + y) * picture.width + fx + x];
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    int bits = 8, colours = 0, tileSet = 0;
    while (argc >= 3 && (std::string(argv[1]) == "--bits" || std::string(argv[1]) == "--colours" ||
                         std::string(argv[1]) == "--tile-set")) {
        const std::string option = argv[1];
        (option == "--bits"      ? bits
         : option == "--colours" ? colours
                                 : tileSet) = std::atoi(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (colours == 0) colours = 1 << bits;
    if ((argc != 3 && argc != 4) || (bits != 1 && bits != 2 && bits != 4 && bits != 8) ||
        colours < 1 || colours > (1 << bits)) {
        std::cerr << "usage: make_big_png [--bits 1|2|4|8] [--colours N] [--tile-set N] SIDE "
                     "OUTPUT.png "
                     "[PIXELS.raw]\n";
        return 2;
    }
    pcxtools::Picture picture = BigPicture(std::atoi(argv[1]));
    for (std::uint8_t& v : picture.pixels) v = static_cast<std::uint8_t>(v % colours);
    if (tileSet > 0) RepeatTiles(picture, tileSet);
    const std::string png = pcxtools::EncodePng(picture, bits);
    if (png.empty()) {
        std::cerr << "make_big_png: libspng could not encode the picture\n";
        return 1;
    }
    if (!Write(argv[2], png)) return 1;
    if (argc == 4 && !Write(argv[3], std::string(picture.pixels.begin(), picture.pixels.end())))
        return 1;
    return 0;
}
