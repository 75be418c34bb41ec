#include "game_art.h"

#include <cstdint>
#include <cstdlib>

namespace gbatest {
namespace {

pcxtools::Picture Blank(int width, int height) {
    pcxtools::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return p;
}

// Channels in steps of 8, so each is exactly a 5-bit GBA channel.
void SetColour(pcxtools::Picture& p, int index, int red, int green, int blue) {
    p.palette[3 * index] = static_cast<std::uint8_t>(red * 8);
    p.palette[3 * index + 1] = static_cast<std::uint8_t>(green * 8);
    p.palette[3 * index + 2] = static_cast<std::uint8_t>(blue * 8);
}

void Set(pcxtools::Picture& p, int x, int y, int index) {
    p.pixels[static_cast<std::size_t>(y) * p.width + x] = static_cast<std::uint8_t>(index);
}

}  // namespace

pcxtools::Picture GameBackground() {
    pcxtools::Picture p = Blank(256, 256);
    // 0-5 the sky from dark to light, 6 star white, 7-9 hill greens.
    for (int k = 0; k < 6; ++k) SetColour(p, k, 1 + k, 2 + 2 * k, 8 + 3 * k);
    SetColour(p, 6, 31, 31, 28);
    SetColour(p, 7, 2, 12, 4);
    SetColour(p, 8, 4, 18, 6);
    SetColour(p, 9, 9, 24, 8);
    for (int y = 0; y < p.height; ++y) {
        // Hills in steps of 16 pixels; their top edge is in whole tiles.
        for (int x = 0; x < p.width; ++x) {
            const int top = 176 + 8 * ((x / 32 * 5) % 4);
            int index = y / 32 % 6;
            if (y >= top) index = y == top ? 9 : ((x / 4 + y / 4) % 2 ? 8 : 7);
            Set(p, x, y, index);
        }
    }
    // Stars: one pixel in some tiles of the upper sky, at the same place in
    // each, so those tiles repeat.
    unsigned seed = 2027;
    for (int s = 0; s < 24; ++s) {
        seed = seed * 1103515245u + 12345u;
        const int column = static_cast<int>((seed >> 8) % 32);
        const int row = static_cast<int>((seed >> 16) % 16);
        Set(p, column * 8 + 3, row * 8 + 2, 6);
    }
    return p;
}

pcxtools::Picture GameShip() {
    pcxtools::Picture p = Blank(2 * kShipFrameWidth, 2 * kShipFrameHeight);
    // 1-4 hull greys, 5 cockpit cyan, 6-8 flame from yellow to red.
    for (int k = 0; k < 4; ++k) SetColour(p, 1 + k, 14 + 4 * k, 14 + 4 * k, 16 + 4 * k);
    SetColour(p, 5, 8, 28, 31);
    SetColour(p, 6, 31, 30, 12);
    SetColour(p, 7, 31, 22, 4);
    SetColour(p, 8, 30, 12, 2);
    for (int frame = 0; frame < 4; ++frame) {
        const int left = frame % 2 * kShipFrameWidth;
        const int top = frame / 2 * kShipFrameHeight;
        // The hull: a wedge pointing right, shaded from top to bottom.
        for (int y = 2; y < 14; ++y) {
            const int half = std::abs(2 * y - 15);
            for (int x = 8; x < 31 - half; ++x) Set(p, left + x, top + y, 1 + (y - 2) / 3);
        }
        for (int y = 6; y < 9; ++y)
            for (int x = 19; x < 23; ++x) Set(p, left + x, top + y, 5);
        // The flame: 2 pixels long in the first frame, 8 in the last.
        const int length = 2 + 2 * frame;
        for (int y = 5; y < 11; ++y)
            for (int x = 8 - length; x < 8; ++x) Set(p, left + x, top + y, 6 + (8 - x) * 3 / 9);
    }
    return p;
}

}  // namespace gbatest
