// Builds a test program into a cartridge image with the ARM tool chain: the
// start-up code and linker script of the starter game (examples/game), the
// program's C file (target/) and the converted data in the build directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbatest {

struct RomSources {
    std::string program;               // a file of target/: bitmap.c, background.c, ...
    std::vector<std::string> defines;  // -D values: BITMAP_MODE=3, TILE_BPP=4, ...
    std::vector<std::string> data;     // converted data in `buildDir`: picture.c, picture.s
};

// Compiles and links in `buildDir` (which also holds the headers the program
// includes) and returns the ROM's bytes. The C files are compiled with
// -Wall -Wextra -Wpedantic -Werror, so lumi's outputs must be clean C99 for
// the ARM compiler too. Throws std::runtime_error with the tool's messages
// when a step fails.
std::vector<std::uint8_t> BuildRom(const RomSources& sources, const std::string& buildDir);

}  // namespace gbatest
