// The starter game's art (examples/game/art), drawn in code: the committed
// PNG files are what draw_game_art writes from these, and the emulator test
// compares the game's screen with them. Both are palette pictures of 256
// entries that use the first 16, every colour a whole 15-bit one.
#pragma once

#include "pcx_encode.h"

namespace gbatest {

// 256 x 256 pixels: a night sky in bands with a few stars over stepped
// hills, so the map has repeated and mirrored tiles to reduce and compress.
pcxtools::Picture GameBackground();

// The ship's sheet: four 32 x 16 frames, two by two, whose engine flame
// grows from frame to frame; index 0 is transparent.
pcxtools::Picture GameShip();

inline constexpr int kShipFrameWidth = 32;
inline constexpr int kShipFrameHeight = 16;

}  // namespace gbatest
