// Art as paint programs and sprite editors save it, through the built
// program: a PNG palette whose tRNS makes one index transparent, anti-aliased
// edges of partial alpha with --alpha-threshold, the one warning for colours
// that share a 15-bit colour (and -v's list of them), and an ancillary chunk
// whose CRC fails.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lumi_program.h"
#include "png_chunks.h"

namespace lumitest {
namespace {

struct Outcome {
    ProgramResult result;
    std::map<std::string, std::string> files;  // the outputs, by name
};

// lumi -f bin -o out ARGS... on `name` holding `bytes`, with `optionFile`
// as its option file when given.
Outcome Convert(const std::string& name, const std::string& bytes, std::vector<std::string> args,
            const std::string& optionFile = "") {
    ScratchDir dir;
    WriteFileBytes(dir / name, bytes);
    if (!optionFile.empty())
        WriteFileBytes(dir / (name.substr(0, name.rfind('.')) + ".lumi"), optionFile);
    args.insert(args.begin(), {"-f", "bin", "-o", "out"});
    args.push_back(name);
    Outcome run{Lumi(args, dir.path()), {}};
    for (const std::string& file : testsupport::DirectoryEntries(dir.path()))
        if (file.starts_with("out.")) run.files[file] = ReadFileBytes(dir / file);
    return run;
}

// A 16-colour sheet of 4 x 1 pixels, 8 bits per index, whose tRNS gives
// `alpha` to the first entries (the rest opaque): entry k is grey 16 k.
std::string Sheet(const std::string& indices, const std::string& alpha) {
    std::string rgb;
    for (int k = 0; k < 16; ++k) rgb += std::string(3, static_cast<char>(16 * k));
    return pngchunks::File(pngchunks::Ihdr(4, 1, 8, 3),
                           pngchunks::Plte(rgb) + pngchunks::Chunk("tRNS", alpha),
                           pngchunks::Idat(indices, 4));
}

std::string Grey(int k) {
    return Le16({Bgr15({static_cast<std::uint8_t>(16 * k), static_cast<std::uint8_t>(16 * k),
                        static_cast<std::uint8_t>(16 * k)})});
}

// Index 15 see-through, as a sprite editor saves a sheet.
const std::string kIndex15Clear = std::string(15, '\xFF') + '\0';

TEST(EditorArt, TheIndexTrnsMakesTransparentBecomesIndex0) {
    if (!ReadsPng()) GTEST_SKIP() << "no PNG in this build";
    const std::string pixels("\x0F\x01\x02\x0F", 4);
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string optionFile;
        std::string image;  // 4 bpp, the left pixel in the low nibble
        int firstEntry;     // the grey entry 0 holds
        int entryFifteen;   // and entry 15
    } cases[] = {
        {"tRNS alone", {}, "", std::string("\x10\x02\0\0", 4), 15, 0},
        {"the command line wins",
         {"--transparent", "2"},
         "",
         std::string("\x1F\xF0\0\0", 4),
         2,
         15},
        {"the option file wins", {}, "--transparent 2\n", std::string("\x1F\xF0\0\0", 4), 2, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Convert(
            "sheet.png", Sheet(pixels, kIndex15Clear),
            [&] {
                std::vector<std::string> a = {"--bpp", "4"};
                a.insert(a.end(), c.args.begin(), c.args.end());
                return a;
            }(),
            c.optionFile);
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
        EXPECT_EQ(run.result.err, "");
        EXPECT_EQ(run.files.at("out.img.bin"), c.image);
        const std::string& palette = run.files.at("out.pal.bin");
        ASSERT_EQ(palette.size(), 32u);
        EXPECT_EQ(palette.substr(0, 2), Grey(c.firstEntry));
        EXPECT_EQ(palette.substr(30, 2), Grey(c.entryFifteen));
    }
}

TEST(EditorArt, SeveralTransparentIndicesNeedTransparentToChoose) {
    if (!ReadsPng()) GTEST_SKIP() << "no PNG in this build";
    // Entries 14 and 15 see-through; the pixels use both.
    const std::string sheet =
        Sheet(std::string("\x0E\x0F\x01\x02", 4), std::string(14, '\xFF') + std::string(2, '\0'));
    const Outcome refused = Convert("sheet.png", sheet, {});
    EXPECT_EQ(refused.result.exitStatus, 1);
    EXPECT_EQ(refused.result.err,
              "lumi: sheet.png:1,0: pixel uses palette index 15, which is transparent like index "
              "14, the one that becomes index 0: only one index can be transparent; "
              "--transparent INDEX chooses it\n");
    EXPECT_TRUE(refused.files.empty());
    const Outcome chosen = Convert("sheet.png", sheet, {"--transparent", "15"});
    ASSERT_EQ(chosen.result.exitStatus, 0) << chosen.result.err;
    EXPECT_EQ(chosen.files.at("out.img.bin"), std::string("\x0E\x00\x01\x02", 4));
}

// An anti-aliased edge: red, red at alpha 25 and 200, and a clear pixel.
std::string Edge() {
    const std::string rgba(
        "\xFF\0\0\xFF"
        "\xFF\0\0\x19"
        "\xFF\0\0\xC8"
        "\0\0\0\0",
        16);
    return pngchunks::File(pngchunks::Ihdr(4, 1, 8, 6), "", pngchunks::Idat(rgba, 16));
}

TEST(EditorArt, TheAlphaThresholdDecidesPartialAlpha) {
    if (!ReadsPng()) GTEST_SKIP() << "no PNG in this build";
    const Outcome refused = Convert("edge.png", Edge(), {});
    EXPECT_EQ(refused.result.exitStatus, 1);
    EXPECT_EQ(refused.result.err,
              "lumi: edge.png:1,0: pixel #FF0000 has alpha 25: the GBA has no partial "
              "transparency, so only alpha 0 (transparent) and 255 (opaque) convert; "
              "--alpha-threshold N makes alpha below N transparent and the rest opaque\n");
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string optionFile;
        std::string image;
    } cases[] = {
        {"25 is below 128", {"--alpha-threshold", "128"}, "", std::string("\x01\0\x01\0", 4)},
        {"from the option file", {}, "--alpha-threshold 128", std::string("\x01\0\x01\0", 4)},
        {"only 0 is below 1", {"--alpha-threshold", "1"}, "", std::string("\x01\x01\x01\0", 4)},
        {"200 is below 255", {"--alpha-threshold", "255"}, "", std::string("\x01\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Convert("edge.png", Edge(), c.args, c.optionFile);
        ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
        EXPECT_EQ(run.result.err, "") << "alpha aside, the edge is red: no 15-bit warning";
        EXPECT_EQ(run.files.at("out.img.bin"), c.image);
        EXPECT_EQ(run.files.at("out.pal.bin"), Le16({0, 0x001F}));
    }
}

TEST(EditorArt, SharedFifteenBitColoursWarnOnceAndVerboseListsThePairs) {
    // #680C80 and #6C0C80 are both 0x402D, #F8F8F8 and #FFFFFF both 0x7FFF;
    // each pixel of a pair's second colour comes many times.
    const Rgb a{0x68, 0x0C, 0x80}, b{0x6C, 0x0C, 0x80}, c{0xF8, 0xF8, 0xF8}, d{0xFF, 0xFF, 0xFF};
    std::vector<Rgb> pixels = {a, c};
    for (int i = 0; i < 30; ++i) pixels.push_back(i % 2 ? d : b);
    const std::string bmp = Bmp24(8, 4, pixels);
    const std::string summary =
        "lumi: title.bmp:2,0: warning: 4 colours share a 15-bit colour with another (first: "
        "#680C80 and #6C0C80 as 0x402D); -v lists them\n";
    const Outcome plain = Convert("title.bmp", bmp, {});
    ASSERT_EQ(plain.result.exitStatus, 0) << plain.result.err;
    EXPECT_EQ(plain.result.err, summary);
    const Outcome verbose = Convert("title.bmp", bmp, {"-v"});
    ASSERT_EQ(verbose.result.exitStatus, 0) << verbose.result.err;
    EXPECT_EQ(verbose.result.err,
              summary +
                  "lumi: title.bmp:2,0: warning: #680C80 and #6C0C80 are the same 15-bit colour "
                  "0x402D and share palette index 1\n"
                  "lumi: title.bmp:3,0: warning: #F8F8F8 and #FFFFFF are the same 15-bit colour "
                  "0x7FFF and share palette index 2\n");
    EXPECT_EQ(verbose.files, plain.files);
    EXPECT_EQ(Convert("title.bmp", bmp, {"-v", "-q"}).result.err, "");
}

TEST(EditorArt, AnAncillaryChunkThatFailsItsCrcIsIgnoredWithAWarning) {
    if (!ReadsPng()) GTEST_SKIP() << "no PNG in this build";
    std::string text = pngchunks::Chunk("tEXt", std::string("Software\0paint", 14));
    text.back() ^= 1;
    const std::string png = pngchunks::File(
        pngchunks::Ihdr(2, 1, 8, 3), pngchunks::Plte(std::string("\0\0\0\xFF\0\0", 6)) + text,
        pngchunks::Idat(std::string("\0\1", 2), 2));
    const Outcome run = Convert("pic.png", png, {});
    ASSERT_EQ(run.result.exitStatus, 0) << run.result.err;
    EXPECT_EQ(run.result.err,
              "lumi: pic.png: warning: PNG chunk tEXt at byte 51 fails its CRC check, so it is "
              "ignored\n");
    EXPECT_EQ(run.files.at("out.img.bin"), std::string("\0\1\0\0", 4));
}

}  // namespace
}  // namespace lumitest
