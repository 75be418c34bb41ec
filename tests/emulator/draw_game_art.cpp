// Draws the starter game's art into a folder: background.png and ship.png
// (game_art.h), as committed in examples/game/art.
#include <fstream>
#include <iostream>
#include <string>

#include "game_art.h"
#include "png_encode.h"

namespace {

bool Write(const std::string& path, const pcxtools::Picture& picture) {
    const std::string png = pcxtools::EncodePng(picture);
    std::ofstream out(path, std::ios::binary);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    return !png.empty() && static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: draw_game_art FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    if (!Write(folder + "/background.png", gbatest::GameBackground()) ||
        !Write(folder + "/ship.png", gbatest::GameShip())) {
        std::cerr << "draw_game_art: cannot write the pictures into " << folder << "\n";
        return 1;
    }
    return 0;
}
