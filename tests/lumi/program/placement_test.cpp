// --palette-bank and --tile-offset as users meet them: the built lumi on BMP
// files in each output format, from option files and for shared sets, and
// the errors that leave the old outputs as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumi_program.h"

namespace lumitest {
namespace {

// 256 entries, each 15-bit colour distinct.
std::vector<Rgb> Palette256() {
    std::vector<Rgb> palette;
    for (unsigned i = 0; i < 256; ++i)
        palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>((i * 8) % 256),
                           static_cast<std::uint8_t>(255 - i)});
    return palette;
}

// One row of 8x8 tiles, tile k drawn in bank banks[k]; every tile has the
// same pixels within its bank, values 1 to 15, so the set holds one tile.
std::string TileRow(const std::vector<std::uint8_t>& banks) {
    const auto width = static_cast<std::uint32_t>(banks.size()) * 8;
    std::vector<std::uint8_t> indices;
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            indices.push_back(
                static_cast<std::uint8_t>(banks[x / 8] << 4 | ((x % 8 + y) % 15 + 1)));
    return Bmp8(width, 8, Palette256(), indices);
}

std::vector<std::uint16_t> Colours(std::size_t first, std::size_t count) {
    const std::vector<Rgb> palette = Palette256();
    std::vector<std::uint16_t> colours;
    for (std::size_t i = first; i < first + count; ++i) colours.push_back(Bgr15(palette[i]));
    return colours;
}

bool Defines(const std::string& header, const std::string& name, int value) {
    return header.find("#define " + name + " " + std::to_string(value) + "\n") != std::string::npos;
}

std::string Hex16(unsigned value) {
    static const char* kDigits = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15];
    return text;
}

// Banks 1 and 3 become 6 and 8; the map's tile is 40; the palette is
// entries 16 to 63 of the image's.
TEST(PlacedData, EveryFormatCarriesTheBankAndTheOffset) {
    const std::vector<std::string> placing = {
        "--bpp", "4", "--map", "--palette-bank", "6", "-n", "pic", "--tile-offset", "40"};
    for (const std::string format : {"c", "asm", "bin"}) {
        SCOPED_TRACE(format);
        ScratchDir dir;
        WriteFileBytes(dir / "pic.bmp", TileRow({1, 3, 1}));
        std::vector<std::string> args = placing;
        args.insert(args.end(), {"-f", format, "pic.bmp"});
        const ProgramResult result = Lumi(args, dir.path());
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        const std::string header = ReadFileBytes(dir / "pic.h");
        EXPECT_TRUE(Defines(header, "picPalBank", 6)) << header;
        EXPECT_TRUE(Defines(header, "picTileOffset", 40)) << header;
        EXPECT_TRUE(Defines(header, "picPalLen", 96)) << header;
        const std::vector<std::uint16_t> map = {0x6028, 0x8028, 0x6028};
        if (format == "bin") {
            EXPECT_EQ(ReadFileBytes(dir / "pic.map.bin"), Le16(map));
            EXPECT_EQ(ReadFileBytes(dir / "pic.pal.bin"), Le16(Colours(16, 48)));
            continue;
        }
        const std::string data = ReadFileBytes(dir / (format == "c" ? "pic.c" : "pic.s"));
        std::string entries;
        for (std::uint16_t e : map) entries += Hex16(e) + ", ";
        entries.resize(entries.size() - 2);
        EXPECT_NE(data.find(entries), std::string::npos) << data;
        EXPECT_NE(data.find(Hex16(Colours(16, 1)[0])), std::string::npos) << data;
    }
}

TEST(PlacedData, OptionFilesPlaceTheirImage) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.bmp", TileRow({2}));
    WriteFileBytes(dir / "pic.lumi",
                   "--bpp 4 --tiles  # a sprite for bank 11\n--palette-bank 11\n");
    ProgramResult result = Lumi({"-f", "bin", "pic.bmp"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(Defines(ReadFileBytes(dir / "pic.h"), "picPalBank", 11));
    EXPECT_EQ(ReadFileBytes(dir / "pic.pal.bin"), Le16(Colours(32, 16)));

    // An option file's offset without a map fails that image, and its
    // outputs stay as they were.
    const std::string header = ReadFileBytes(dir / "pic.h");
    WriteFileBytes(dir / "pic.lumi", "--bpp 4\n--tile-offset 8\n");
    result = Lumi({"-f", "bin", "pic.bmp"}, dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "lumi: pic.bmp: --tile-offset needs a map (--map or --affine-map) (with the options "
              "in pic.lumi)\n");
    EXPECT_EQ(ReadFileBytes(dir / "pic.h"), header);
}

TEST(PlacedData, PastTheLimitsNothingChanges) {
    const std::string hint = "\nTry 'lumi --help' for more information.\n";
    const struct {
        const char* name;
        std::vector<std::string> args;  // pic.bmp (banks 1, 3 and 1) is added
        int status;
        std::string err;
    } cases[] = {
        {"a bank past 15",
         {"--bpp", "4", "--palette-bank", "16"},
         2,
         "lumi: --palette-bank must be from 0 to 15, not '16'" + hint},
        {"a bank at 8 bpp",
         {"--map", "--palette-bank", "1"},
         2,
         "lumi: --palette-bank needs --bpp 4 (a palette bank holds the 16 colours of 4 bpp "
         "tiles), not --bpp 8" +
             hint},
        {"an offset past a regular map's tiles",
         {"--map", "--tile-offset", "1024"},
         2,
         "lumi: --tile-offset must be from 0 to 1023, not '1024'" + hint},
        {"an offset past an affine map's tiles",
         {"--affine-map", "--tile-offset", "300"},
         2,
         "lumi: --tile-offset 300 and --affine-map exclude each other: an affine map's entries "
         "name tiles 0 to 255" +
             hint},
        {"the set's last tile past 1023",
         {"--bpp", "4", "--map", "--tile-offset", "1023"},
         1,
         "lumi: pic.bmp: the tile set has 2 tiles after reduction; from tile 1023 they reach "
         "tile 1024, but a regular map's entries name tiles 0 to 1023\n"},
        {"banks moved past 15",
         {"--bpp", "4", "--map", "--palette-bank", "14"},
         1,
         "lumi: pic.bmp:8,0: the tile at 8,0 uses palette bank 3, which moves to bank 16 when "
         "bank 1 moves to bank 14; the banks end at 15\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // Two tiles: one in two banks, and an all-zero one.
        std::vector<std::uint8_t> indices(24 * 8, 0);
        for (std::uint32_t y = 0; y < 8; ++y)
            for (std::uint32_t x = 0; x < 16; ++x)
                indices[y * 24 + x] = static_cast<std::uint8_t>((x < 8 ? 0x10 : 0x30) | 5);
        WriteFileBytes(dir / "pic.bmp", Bmp8(24, 8, Palette256(), indices));
        WriteFileBytes(dir / "pic.h", "old header");
        WriteFileBytes(dir / "pic.c", "old data");
        std::vector<std::string> args = c.args;
        args.push_back("pic.bmp");
        const ProgramResult result = Lumi(args, dir.path());
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(ReadFileBytes(dir / "pic.h"), "old header");
        EXPECT_EQ(ReadFileBytes(dir / "pic.c"), "old data");
        EXPECT_EQ(testsupport::DirectoryEntries(dir.path()),
                  (std::vector<std::string>{"pic.bmp", "pic.c", "pic.h"}));
    }
}

// The set's palette starts at the bank and every map counts from the offset;
// the images must agree on both.
TEST(PlacedData, ASharedSetIsPlacedAsOne) {
    ScratchDir dir;
    WriteFileBytes(dir / "a.bmp", TileRow({2, 2}));
    WriteFileBytes(dir / "b.bmp", TileRow({4}));
    const std::vector<std::string> args = {
        "--shared",      "level", "--bpp", "4",   "--palette-bank", "1",
        "--tile-offset", "16",    "-f",    "bin", "a.bmp",          "b.bmp"};
    ProgramResult result = Lumi(args, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::string header = ReadFileBytes(dir / "level.h");
    EXPECT_TRUE(Defines(header, "levelPalBank", 1)) << header;
    EXPECT_TRUE(Defines(header, "levelTileOffset", 16)) << header;
    EXPECT_EQ(ReadFileBytes(dir / "a.map.bin"), Le16({0x1010, 0x1010}));
    EXPECT_EQ(ReadFileBytes(dir / "b.map.bin"), Le16({0x3010}));
    EXPECT_EQ(ReadFileBytes(dir / "level.pal.bin"), Le16(Colours(32, 48)));

    // The command line's options come after an option file's, so b.bmp
    // differs where the command line says nothing.
    WriteFileBytes(dir / "b.lumi", "--tile-offset 17\n");
    result = Lumi(
        {"--shared", "level", "--bpp", "4", "--palette-bank", "1", "-f", "bin", "a.bmp", "b.bmp"},
        dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err,
              "lumi: b.bmp: --tile-offset 17 here, not for a.bmp: the images of a shared tile set "
              "must agree on the options that decide its format\n");
    EXPECT_EQ(ReadFileBytes(dir / "level.h"), header);
}

}  // namespace
}  // namespace lumitest
