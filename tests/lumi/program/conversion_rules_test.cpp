// The built lumi on pictures drawn to tell its stated rules apart: the flip
// that names a tile two flips reach, the order of screen blocks, the pixels
// that decide a tile's palette bank, and narrow BMP bit fields stretched over
// the full range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumi_program.h"

namespace lumitest {
namespace {

std::vector<unsigned> Entries(const std::string& bytes) {
    std::vector<unsigned> entries;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        entries.push_back(static_cast<unsigned char>(bytes[i]) |
                          static_cast<unsigned char>(bytes[i + 1]) << 8);
    return entries;
}

std::vector<Rgb> Palette256() {
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        palette.push_back({level, static_cast<std::uint8_t>(255 - level), level});
    }
    return palette;
}

// Tile 0: its top-left and bottom-right pixels set. Tile 1: the other two
// corners, which is tile 0 mirrored either way; the map names it with the
// horizontal flip.
TEST(LumiFlipPreference, ATileBothMirrorsReachIsFlippedHorizontally) {
    ScratchDir dir;
    std::vector<std::uint8_t> indices(16 * 8, 0);
    indices[0] = indices[7 * 16 + 7] = 5;   // tile 0: corners 0,0 and 7,7
    indices[15] = indices[7 * 16 + 8] = 5;  // tile 1: corners 7,0 and 0,7
    WriteFileBytes(dir / "pic.bmp", Bmp8(16, 8, Palette256(), indices));
    const ProgramResult r = Lumi({"--map", "--bpp", "4", "-f", "bin", "pic.bmp"}, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(dir / "pic.img.bin").size(), 32u) << "one tile stored";
    EXPECT_EQ(Entries(ReadFileBytes(dir / "pic.map.bin")), (std::vector<unsigned>{0x0000, 0x0400}));
}

// A map of 2 x 2 screen blocks (64 x 64 tiles), each quarter filled with a
// tile of its own: the blocks come top-left, top-right, bottom-left,
// bottom-right.
TEST(LumiScreenblocks, BlocksFollowEachOtherRowByRow) {
    ScratchDir dir;
    const std::uint32_t side = 512;
    std::vector<std::uint8_t> indices(std::size_t{side} * side);
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x)
            indices[std::size_t{y} * side + x] =
                static_cast<std::uint8_t>(1 + (y / 256) * 2 + x / 256);
    WriteFileBytes(dir / "pic.bmp", Bmp8(side, side, Palette256(), indices));
    const ProgramResult r =
        Lumi({"--map", "--map-layout", "screenblocks", "--bpp", "8", "-f", "bin", "pic.bmp"},
             dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<unsigned> map = Entries(ReadFileBytes(dir / "pic.map.bin"));
    ASSERT_EQ(map.size(), 4u * 1024);
    // Tiles are stored in order of first appearance over the rows: the top
    // quarters' tiles first.
    for (unsigned block = 0; block < 4; ++block) {
        const std::vector<unsigned> inBlock(map.begin() + block * 1024,
                                            map.begin() + (block + 1) * 1024);
        EXPECT_EQ(inBlock, std::vector<unsigned>(1024, block)) << "block " << block;
    }
}

// At 4 bpp a pixel whose index within its bank is 0 is transparent and
// decides no bank: a tile of only such pixels is in bank 0, and one pixel of
// bank 1's entry 0 leaves a bank 2 tile in bank 2.
TEST(LumiBankOpacity, TransparentPixelsOfAnyBankDecideNothing) {
    ScratchDir dir;
    std::vector<std::uint8_t> indices(16 * 8);
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const bool left = k % 16 < 8;
        indices[k] = left ? 0x30 : static_cast<std::uint8_t>(0x21 + k % 3);
    }
    // In the right tile's top row: bank 1's transparent entry.
    indices[8] = indices[9] = 0x10;
    WriteFileBytes(dir / "pic.bmp", Bmp8(16, 8, Palette256(), indices));
    const ProgramResult r = Lumi({"--map", "--bpp", "4", "-f", "bin", "pic.bmp"}, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(Entries(ReadFileBytes(dir / "pic.map.bin")), (std::vector<unsigned>{0x0000, 0x2001}));
}

// A 16-bit BMP with a version 3 header and bit-field masks after it.
std::string BitFieldBmp(std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                        const std::vector<std::uint16_t>& row) {
    std::string b = "BM";
    const auto put = [&b](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) b += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto rowBytes = static_cast<std::uint32_t>((row.size() * 2 + 3) / 4 * 4);
    put(14 + 40 + 12 + rowBytes, 4);
    put(0, 4);
    put(14 + 40 + 12, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(row.size()), 4);
    put(1, 4);
    put(1, 2);
    put(16, 2);
    put(3, 4);  // bit fields
    put(rowBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    put(red, 4);
    put(green, 4);
    put(blue, 4);
    for (std::uint16_t pixel : row) put(pixel, 2);
    b.append(rowBytes - row.size() * 2, '\0');
    return b;
}

// Red in 2 bits, green in 4, blue in 5: each field's bits repeated to 8
// (2 bits 10 give 10101010), then the GBA's top 5. Without the repetition
// the full values would fall short of 31.
TEST(LumiBitFields, NarrowFieldsSpanTheFullRange) {
    ScratchDir dir;
    const std::vector<std::uint16_t> row = {
        0x0FDF,  // all ones: white
        0x0A10,  // red 10, green 1000, blue 10000
        0x0441,  // red 01, green 0001, blue 00001
        0x0000,
    };
    WriteFileBytes(dir / "pic.bmp", BitFieldBmp(0x0C00, 0x03C0, 0x001F, row));
    const ProgramResult r = Lumi({"--bpp", "16", "-f", "bin", "pic.bmp"}, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Red 10101010 -> 21, green 10001000 -> 17, blue 10000100 -> 16; red
    // 01010101 -> 10, green 00010001 -> 2, blue 00001000 -> 1.
    EXPECT_EQ(Entries(ReadFileBytes(dir / "pic.img.bin")),
              (std::vector<unsigned>{0x7FFF, 21 | 17 << 5 | 16 << 10, 10 | 2 << 5 | 1 << 10, 0}));
}

// An RLE8 BMP of one colour, small on disk however many pixels it has.
std::string Plain(std::uint32_t width, std::uint32_t height) {
    std::string row;
    for (std::uint32_t left = width; left > 0;) {
        const std::uint32_t run = left < 255 ? left : 255;
        row += static_cast<char>(run);
        row += '\1';
        left -= run;
    }
    row += std::string("\0\0", 2);
    std::string data;
    data.reserve(row.size() * height + 2);
    for (std::uint32_t y = 0; y < height; ++y) data += row;
    data += std::string("\0\1", 2);
    return Bmp8Rle(width, height, {{0, 0, 0}, {40, 80, 120}}, data);
}

// The BIOS stream header has 24 bits for the size: the largest bitmap of
// whole words below 2^24 bytes compresses, one of 2^24 bytes is refused with
// the image named and nothing written.
TEST(LumiCompression, TheSizeFieldHoldsAtMost24Bits) {
    ScratchDir dir;
    WriteFileBytes(dir / "fits.bmp", Plain(8196, 2047));
    WriteFileBytes(dir / "big.bmp", Plain(4096, 4096));
    const ProgramResult fits =
        Lumi({"--bitmap", "--bpp", "8", "--compress", "rle", "-f", "bin", "fits.bmp"}, dir.path());
    ASSERT_EQ(fits.exitStatus, 0) << fits.err;
    const std::string stream = ReadFileBytes(dir / "fits.img.bin");
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(stream.substr(0, 4), std::string("\x30\xFC\xFF\xFF", 4));

    const ProgramResult big =
        Lumi({"--bitmap", "--bpp", "8", "--compress", "rle", "-f", "bin", "big.bmp"}, dir.path());
    EXPECT_EQ(big.exitStatus, 1);
    EXPECT_EQ(big.err,
              "lumi: big.bmp: a block of 16777216 bytes is too large to compress (at "
              "most 16777215)\n");
    EXPECT_FALSE(testsupport::FileExists(dir / "big.img.bin"));
}

}  // namespace
}  // namespace lumitest
