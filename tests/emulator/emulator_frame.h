// Runs a GBA program in the mGBA emulator core, without a window, until the
// program reports that its picture is on screen, and returns the next frame;
// or for a number of frames, returning each.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gbatest {

inline constexpr unsigned kScreenWidth = 240;
inline constexpr unsigned kScreenHeight = 160;

// What the emulator showed, as the GBA's 15-bit colours (red in bits 0-4,
// green 5-9, blue 10-14), row by row from the top.
struct Frame {
    std::vector<std::uint16_t> pixels;
    std::uint16_t at(unsigned x, unsigned y) const { return pixels[y * kScreenWidth + x]; }
};

struct EmulatorRun {
    Frame frame;
    unsigned framesUntilShown = 0;  // frames the program took to set up its picture
    std::string log;                // what the emulator reported as warnings or errors
};

// Loads `rom` (a cartridge image, header first), runs frames until the word
// that the test programs set when they are done (gba.h: TEST_STATUS) holds
// its value, then runs one more frame, drawn wholly after the set-up, and
// returns it. Throws std::runtime_error when the core cannot load the ROM or
// the program does not finish within `frameLimit` frames (a decompressor
// that hangs on a bad stream, a program that crashes).
EmulatorRun RunUntilShown(std::span<const std::uint8_t> rom, unsigned frameLimit = 60);

struct EmulatorFrames {
    std::vector<Frame> frames;  // the screen after each frame, from the start
    std::string log;
};

// Runs a program that knows nothing of the test, such as a game, for `count`
// frames from its start and returns every frame it showed.
EmulatorFrames RunFrames(std::span<const std::uint8_t> rom, unsigned count);

}  // namespace gbatest
