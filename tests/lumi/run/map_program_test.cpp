// The built lumi program on real files in a scratch directory: maps with and
// without flip reduction, shared tile sets in each outcome, compression and
// the usage errors of map options, as a build meets them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using testsupport::FileExists;
using testsupport::ProgramResult;
using testsupport::ReadFileBytes;
using testsupport::RunBuiltProgram;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

struct Colour {
    std::uint8_t red, green, blue;
};

constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};

// Rows of 8-pixel tiles; each tile is drawn by a function of its pixel.
using TileDrawing = Colour (*)(int x, int y);

Colour EdgeLeft(int x, int) {
    return x == 0 ? kRed : kBlue;
}
Colour EdgeRight(int x, int) {
    return x == 7 ? kRed : kBlue;
}
Colour AllRed(int, int) {
    return kRed;
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An uncompressed 24-bit BMP (bottom-up rows padded to 4 bytes) of one row
// of tiles.
std::string TileRowBmp(const std::vector<TileDrawing>& tiles) {
    const std::uint32_t width = static_cast<std::uint32_t>(tiles.size()) * 8;
    const std::uint32_t height = 8;
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    std::string bmp = "BM";
    PutLittleEndian(bmp, 54 + stride * height, 4);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 54, 4);
    PutLittleEndian(bmp, 40, 4);
    PutLittleEndian(bmp, width, 4);
    PutLittleEndian(bmp, height, 4);
    PutLittleEndian(bmp, 1, 2);
    PutLittleEndian(bmp, 24, 2);
    for (int i = 0; i < 6; ++i) PutLittleEndian(bmp, 0, 4);
    for (int y = static_cast<int>(height) - 1; y >= 0; --y) {
        std::string row;
        for (std::uint32_t x = 0; x < width; ++x) {
            const Colour c = tiles[x / 8](static_cast<int>(x % 8), y);
            row += static_cast<char>(c.blue);
            row += static_cast<char>(c.green);
            row += static_cast<char>(c.red);
        }
        row.resize(stride, '\0');
        bmp += row;
    }
    return bmp;
}

// The 16-bit little-endian entries of a map file.
std::vector<unsigned> Entries(const std::string& bytes) {
    std::vector<unsigned> entries;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        entries.push_back(static_cast<unsigned char>(bytes[i]) |
                          static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8);
    }
    return entries;
}

class LumiMaps : public ::testing::Test {
  protected:
    ProgramResult Lumi(const std::vector<std::string>& args) {
        return RunBuiltProgram("lumi", args, dir_.path());
    }
    void Put(const std::string& name, const std::string& bytes) {
        WriteFileBytes(dir_ / name, bytes);
    }
    std::string Get(const std::string& name) { return ReadFileBytes(dir_ / name); }

    ScratchDir dir_;
};

TEST_F(LumiMaps, FlipReductionStoresAMirroredTileOnce) {
    Put("edge.bmp", TileRowBmp({EdgeLeft, EdgeRight}));
    ProgramResult result = Lumi({"-v", "--map", "--bpp", "4", "-f", "bin", "edge.bmp"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out.rfind("lumi: edge.bmp: 1 palette bank\nlumi: wrote edge.h\n", 0), 0u)
        << result.out;
    // One 4 bpp tile of 32 bytes; the second position names it flipped.
    EXPECT_EQ(Get("edge.img.bin").size(), 32u);
    std::vector<unsigned> map = Entries(Get("edge.map.bin"));
    ASSERT_GE(map.size(), 2u);
    EXPECT_EQ(map[0], 0x0000u);
    EXPECT_EQ(map[1], 0x0400u);  // horizontal flip
    EXPECT_NE(Get("edge.h").find("#define edgeMapWidth 2\n"), std::string::npos);

    // Without flip reduction both tiles are stored.
    result = Lumi({"--map", "--no-flip-reduce", "--bpp", "4", "-f", "bin", "edge.bmp"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(Get("edge.img.bin").size(), 64u);
    map = Entries(Get("edge.map.bin"));
    ASSERT_GE(map.size(), 2u);
    EXPECT_EQ(map[0], 0u);
    EXPECT_EQ(map[1], 1u);

    // In screen blocks the map is a whole 32 x 32 block.
    result = Lumi({"--map", "--map-layout=screenblocks", "edge.bmp"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string header = Get("edge.h");
    EXPECT_NE(header.find("#define edgeMapWidth 32\n"), std::string::npos) << header;
    EXPECT_NE(header.find("#define edgeMapLen 2048\n"), std::string::npos) << header;
}

TEST_F(LumiMaps, CompressionAppliesToTheDataAndTheMapNotThePalette) {
    Put("edge.bmp", TileRowBmp({EdgeLeft, EdgeRight, AllRed, AllRed}));
    ASSERT_EQ(Lumi({"--map", "-f", "bin", "edge.bmp"}).exitStatus, 0);
    const std::string plainTiles = Get("edge.img.bin");
    const std::string plainPalette = Get("edge.pal.bin");
    Put("edge.lumi", "--compress lz77  # the option file's choice\n");
    const ProgramResult result = Lumi({"--map", "-f", "bin", "edge.bmp"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    for (const char* block : {"edge.img.bin", "edge.map.bin"}) {
        SCOPED_TRACE(block);
        const std::string stream = Get(block);
        ASSERT_GE(stream.size(), 4u);
        EXPECT_EQ(static_cast<unsigned char>(stream[0]), 0x10u);  // LZ77
        EXPECT_EQ(stream.size() % 4, 0u);
    }
    // The header's size field is the data's size as stored uncompressed.
    const std::string stream = Get("edge.img.bin");
    const std::uint32_t size = static_cast<unsigned char>(stream[1]) |
                               static_cast<unsigned char>(stream[2]) << 8 |
                               static_cast<unsigned char>(stream[3]) << 16;
    EXPECT_EQ(size, plainTiles.size());
    EXPECT_EQ(Get("edge.pal.bin"), plainPalette);
}

TEST_F(LumiMaps, SharedTileSetWritesOneSetOfOutputs) {
    Put("a.bmp", TileRowBmp({EdgeLeft}));
    Put("b.bmp", TileRowBmp({EdgeRight, AllRed}));
    ProgramResult result = Lumi({"--shared", "level", "-d", "gen", "-f", "bin", "--bpp", "4",
                                 "--depfile", "gen/level.d", "a.bmp", "b.bmp"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(testsupport::DirectoryEntries(dir_ / "gen"),
              (std::vector<std::string>{"a.map.bin", "b.map.bin", "level.d", "level.h",
                                        "level.img.bin", "level.pal.bin"}));
    // b's first tile is a's mirrored; its second is new.
    EXPECT_EQ(Get("gen/level.img.bin").size(), 64u);
    EXPECT_EQ(Entries(Get("gen/a.map.bin")).at(0), 0x0000u);
    const std::vector<unsigned> b = Entries(Get("gen/b.map.bin"));
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[0], 0x0400u);
    EXPECT_EQ(b[1], 0x0001u);
    const std::string header = Get("gen/level.h");
    for (const char* define : {"#define levelTilesLen 64\n", "#define aMapWidth 1\n",
                               "#define bMapWidth 2\n", "#define levelPalLen "}) {
        EXPECT_NE(header.find(define), std::string::npos) << define;
    }
    EXPECT_EQ(Get("gen/level.d"),
              "gen/level.h gen/level.img.bin gen/a.map.bin gen/b.map.bin gen/level.pal.bin: "
              "a.bmp b.bmp\nb.bmp:\n");

    // C output: NAME.h and NAME.c hold the set and both maps.
    result = Lumi({"--shared", "level", "--bpp", "4", "a.bmp", "b.bmp"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string c = Get("level.c");
    for (const char* symbol : {"levelTiles[", "aMap[", "bMap[", "levelPal["}) {
        EXPECT_NE(c.find(symbol), std::string::npos) << symbol;
    }
}

TEST_F(LumiMaps, ASharedSetFailsWholeAndKeepsItsOldOutputs) {
    Put("a.bmp", TileRowBmp({EdgeLeft}));
    Put("b.bmp", TileRowBmp({EdgeRight}));
    Put("level.h", "old header");
    Put("level.c", "old data");
    const struct {
        std::string name;
        std::string bOptions;  // b.lumi, when not empty
        std::string bImage;
        std::string err;
    } cases[] = {
        {"options that differ", "--compress rle", TileRowBmp({EdgeRight}),
         "lumi: b.bmp: --compress rle here, --compress none for a.bmp: the images of a shared "
         "tile set must agree on the options that decide its format\n"},
        {"options that contradict the set", "--bpp 16", TileRowBmp({EdgeRight}),
         "lumi: b.bmp: --shared and --bpp 16 exclude each other: a shared tile set is made of "
         "tiles of 4 or 8 bpp (with the options in b.lumi)\n"},
        {"an image that is no picture", "", "BM", "lumi: b.bmp: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bOptions.empty()) {
            std::remove((dir_ / "b.lumi").c_str());
        } else {
            Put("b.lumi", c.bOptions);
        }
        Put("b.bmp", c.bImage);
        const ProgramResult result = Lumi({"--shared", "level", "a.bmp", "b.bmp"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Get("level.h"), "old header");
        EXPECT_EQ(Get("level.c"), "old data");
    }
}

TEST_F(LumiMaps, UsageErrorsConvertNothing) {
    Put("a.bmp", TileRowBmp({EdgeLeft}));
    const std::string hint = "\nTry 'lumi --help' for more information.\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--map", "--bitmap", "a.bmp"},
         "lumi: --map and --bitmap exclude each other: a map needs the tiles layout" + hint},
        {{"--affine-map", "--map", "a.bmp"},
         "lumi: --affine-map and --map exclude each other: give at most one map kind" + hint},
        {{"--map", "--sprite", "8x8", "a.bmp"},
         "lumi: --map and --sprite exclude each other: a map needs the tiles layout" + hint},
        {{"--compress", "zip", "a.bmp"},
         "lumi: --compress must be none, lz77, rle, huff or auto, not 'zip'" + hint},
        {{"--shared", "level", "-n", "x", "a.bmp"},
         "lumi: --name and --shared exclude each other: the set's symbols come from NAME, each "
         "map's from its image's file name" +
             hint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramResult result = Lumi(c.args);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(testsupport::DirectoryEntries(dir_.path()), std::vector<std::string>{"a.bmp"});
    EXPECT_FALSE(FileExists(dir_ / "a.h"));
}

}  // namespace
