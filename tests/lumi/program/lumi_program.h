// Helpers for running the built lumi on real files in a scratch directory:
// the run itself, small BMP files drawn by the test, and the GBA data that a
// picture must become, computed here independently of lumi's own code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run_program.h"

namespace lumitest {

using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// lumi with `args`, run in `dir` without a terminal and with /dev/null as input.
ProgramResult Lumi(const std::vector<std::string>& args, const std::string& dir);

// The path of a reader fixture or of a bundled sample.
std::string Fixture(const std::string& name);
std::string Sample(const std::string& name);

// Whether this build of lumi reads PNG files.
bool ReadsPng();

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const Rgb&) const = default;
};

// The GBA's 15-bit colour: blue in the high bits, red in the low ones.
std::uint16_t Bgr15(const Rgb& colour);

// Uncompressed bottom-up BMP files as a paint program saves them.
std::string Bmp8(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& palette,
                 const std::vector<std::uint8_t>& indices);
// RLE8, bottom-up, with `data` (the run-length codes) as given.
std::string Bmp8Rle(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& palette,
                    const std::string& data);
std::string Bmp24(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& pixels);
// 32 bits with an alpha channel (version 4 header with bit-field masks).
std::string Bmp32(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& pixels);

// Little-endian 16-bit values as bytes.
std::string Le16(const std::vector<std::uint16_t>& values);
// `bytes` with zero bytes added up to a multiple of 4.
std::string PaddedToWords(std::string bytes);
// Indices packed two to a byte, the left pixel in the low nibble.
std::string Packed4(const std::vector<std::uint8_t>& indices);
// The indices of an image of `width` pixels per row in 8x8 tiles: tiles in
// row-major order over blocks of `frameWidth` x `frameHeight` pixels (the
// whole image for --tiles), the blocks in row-major order over the image.
std::vector<std::uint8_t> InTileOrder(const std::vector<std::uint8_t>& indices, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t frameWidth,
                                      std::uint32_t frameHeight);

}  // namespace lumitest
