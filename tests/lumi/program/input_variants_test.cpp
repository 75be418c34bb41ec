// One picture saved in every PNG, BMP and PCX variant lumi reads, converted by
// the real program: each variant's data must be the picture's, and variants
// that hold the same pixels the same way must write the very same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "lumi_program.h"
#include "reader_fixtures.h"

namespace lumitest {
namespace {

using lumi::test::IndexAt;
using lumi::test::kHeight;
using lumi::test::kWidth;
using lumi::test::PaletteOf;
using lumi::test::Picture;

// How a variant stores the picture.
enum class Storage {
    Palette,       // the drawn palette and indices, `paletteSize` entries
    PaletteTrns,   // as Palette, with tRNS: entry 1 see-through, entry 2 half so
                   // (alpha 128: converted with --alpha-threshold 128, opaque)
    OtherPalette,  // a palette in another program's order: only colours count
    Direct,        // colours per pixel, all opaque
    AlphaPattern,  // colours with alpha 0 where Transparent(x, y)
    GreyKey,       // tRNS colour key: grey 85 (index 1 of the grey picture)
    RedKey,        // tRNS colour key: red (index 2 of the colour picture)
};

struct Variant {
    const char* file;
    Picture picture;
    Storage storage;
    std::size_t paletteSize = 0;
};

void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.file;
}

bool SeeThrough(const Variant& v, std::uint32_t x, std::uint32_t y) {
    switch (v.storage) {
        case Storage::AlphaPattern:
            return lumi::test::Transparent(x, y);
        case Storage::GreyKey:
        case Storage::PaletteTrns:
            return IndexAt(v.picture, x, y) == 1;
        case Storage::RedKey:
            return IndexAt(v.picture, x, y) == 2;
        default:
            return false;
    }
}

bool HasPalette(const Variant& v) {
    return v.storage == Storage::Palette || v.storage == Storage::PaletteTrns ||
           v.storage == Storage::OtherPalette;
}

Rgb Drawn(Picture picture, std::uint32_t x, std::uint32_t y) {
    const lumi::Rgba c = PaletteOf(picture)[IndexAt(picture, x, y)];
    return {c.red, c.green, c.blue};
}

// The 16 bpp bitmap: each pixel's 15-bit colour, see-through pixels 0x0000.
std::string ExpectedDirectColour(const Variant& v) {
    std::vector<std::uint16_t> colours;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            colours.push_back(SeeThrough(v, x, y) ? 0 : Bgr15(Drawn(v.picture, x, y)));
    return PaddedToWords(Le16(colours));
}

struct IndexedData {
    std::string image;
    std::string palette;
};

// At 8 bpp: a palette file keeps its indices and palette (entries past the
// drawn ones are black in the fixtures), but for the entry its tRNS makes
// see-through, which swaps with entry 0; colours per pixel get index 0 for
// see-through pixels and the others in order of first appearance from 1.
IndexedData ExpectedIndexed(const Variant& v) {
    std::vector<std::uint8_t> indices;
    std::vector<std::uint16_t> palette;
    if (v.storage == Storage::Palette || v.storage == Storage::PaletteTrns) {
        indices = lumi::test::IndicesOf(v.picture);
        const auto drawn = PaletteOf(v.picture);
        for (std::size_t i = 0; i < v.paletteSize; ++i)
            palette.push_back(
                i < drawn.size() ? Bgr15({drawn[i].red, drawn[i].green, drawn[i].blue}) : 0);
        if (v.storage == Storage::PaletteTrns) {
            std::swap(palette[0], palette[1]);
            for (std::uint8_t& index : indices) index = index < 2 ? 1 - index : index;
        }
    } else {
        palette.push_back(0);
        std::map<std::uint16_t, std::uint8_t> indexOf;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                if (SeeThrough(v, x, y)) {
                    indices.push_back(0);
                    continue;
                }
                const std::uint16_t colour = Bgr15(Drawn(v.picture, x, y));
                auto [at, added] =
                    indexOf.emplace(colour, static_cast<std::uint8_t>(palette.size()));
                if (added) palette.push_back(colour);
                indices.push_back(at->second);
            }
        }
    }
    return {PaddedToWords(std::string(indices.begin(), indices.end())), Le16(palette)};
}

// Runs lumi on the variant in a directory of its own; the outputs are named
// pic.* whatever the variant's file name, so that variants compare file by file.
struct Converted {
    ProgramResult result;
    std::map<std::string, std::string> files;
};

Converted Convert(const Variant& v, const std::vector<std::string>& options) {
    ScratchDir dir;
    std::vector<std::string> args = options;
    if (v.storage == Storage::PaletteTrns) args.insert(args.end(), {"--alpha-threshold", "128"});
    args.insert(args.end(), {"-o", "pic", "-n", "pic", Fixture(v.file)});
    Converted converted{Lumi(args, dir.path()), {}};
    for (const std::string& name : testsupport::DirectoryEntries(dir.path()))
        converted.files[name] = ReadFileBytes(dir / name);
    return converted;
}

void SkipWithoutPng(const Variant& v) {
    if (std::string(v.file).ends_with(".png") && !ReadsPng())
        GTEST_SKIP() << "no PNG in this build";
}

class InputVariant : public testing::TestWithParam<Variant> {};

TEST_P(InputVariant, DirectColourIsThePicture) {
    const Variant& v = GetParam();
    SkipWithoutPng(v);
    const Converted c = Convert(v, {"--bpp", "16", "-f", "bin"});
    ASSERT_EQ(c.result.exitStatus, 0) << c.result.err;
    EXPECT_EQ(c.result.err, "");
    EXPECT_EQ(c.result.out, "");
    ASSERT_EQ(c.files.size(), 2u) << "pic.h and pic.img.bin, no palette";
    EXPECT_EQ(c.files.at("pic.img.bin"), ExpectedDirectColour(v));
}

TEST_P(InputVariant, IndexedDataIsThePicture) {
    const Variant& v = GetParam();
    SkipWithoutPng(v);
    const Converted c = Convert(v, {"-f", "bin"});
    ASSERT_EQ(c.result.exitStatus, 0) << c.result.err;
    EXPECT_EQ(c.result.err, "");
    const std::string& image = c.files.at("pic.img.bin");
    const std::string& palette = c.files.at("pic.pal.bin");
    if (v.storage == Storage::OtherPalette) {
        // Another program's palette order: each pixel's entry has its colour.
        const std::string colours = ExpectedDirectColour(v);
        ASSERT_EQ(image.size(), (std::size_t{kWidth} * kHeight + 3) / 4 * 4);
        for (std::size_t i = 0; i < std::size_t{kWidth} * kHeight; ++i) {
            const auto index = static_cast<unsigned char>(image[i]);
            ASSERT_LT(2 * index + 1, palette.size());
            ASSERT_EQ(palette.substr(2 * index, 2), colours.substr(2 * i, 2)) << "pixel " << i;
        }
        return;
    }
    const IndexedData want = ExpectedIndexed(v);
    EXPECT_EQ(image, want.image);
    EXPECT_EQ(palette, want.palette);
}

constexpr auto kColour = Picture::Colour;
constexpr auto kGrey = Picture::Grey;
constexpr auto kMono = Picture::Mono;

const Variant kVariants[] = {
    {"grey1.png", kMono, Storage::Direct},
    {"grey1_interlaced.png", kMono, Storage::Direct},
    {"grey2.png", kGrey, Storage::Direct},
    {"grey2_interlaced.png", kGrey, Storage::Direct},
    {"grey4.png", kGrey, Storage::Direct},
    {"grey4_interlaced.png", kGrey, Storage::Direct},
    {"grey8.png", kGrey, Storage::Direct},
    {"grey8_interlaced.png", kGrey, Storage::Direct},
    {"grey16.png", kGrey, Storage::Direct},
    {"grey16_interlaced.png", kGrey, Storage::Direct},
    {"grey_alpha8.png", kGrey, Storage::AlphaPattern},
    {"grey_alpha8_interlaced.png", kGrey, Storage::AlphaPattern},
    {"grey_alpha16.png", kGrey, Storage::AlphaPattern},
    {"grey_alpha16_interlaced.png", kGrey, Storage::AlphaPattern},
    {"grey8_trns.png", kGrey, Storage::GreyKey},
    {"grey16_trns.png", kGrey, Storage::GreyKey},
    {"rgb8.png", kColour, Storage::Direct},
    {"rgb8_interlaced.png", kColour, Storage::Direct},
    {"rgb16.png", kColour, Storage::Direct},
    {"rgb16_interlaced.png", kColour, Storage::Direct},
    {"rgb_alpha8.png", kColour, Storage::AlphaPattern},
    {"rgb_alpha8_interlaced.png", kColour, Storage::AlphaPattern},
    {"rgb_alpha16.png", kColour, Storage::AlphaPattern},
    {"rgb_alpha16_interlaced.png", kColour, Storage::AlphaPattern},
    {"rgb8_trns.png", kColour, Storage::RedKey},
    {"rgb16_trns.png", kColour, Storage::RedKey},
    {"palette1.png", kMono, Storage::Palette, 2},
    {"palette1_interlaced.png", kMono, Storage::Palette, 2},
    {"palette2.png", kGrey, Storage::Palette, 4},
    {"palette2_interlaced.png", kGrey, Storage::Palette, 4},
    {"palette4.png", kColour, Storage::Palette, 16},
    {"palette4_interlaced.png", kColour, Storage::Palette, 16},
    {"palette8.png", kColour, Storage::Palette, 16},
    {"palette8_interlaced.png", kColour, Storage::Palette, 16},
    {"palette4_trns.png", kColour, Storage::PaletteTrns, 16},
    {"magick_palette.png", kColour, Storage::OtherPalette},
    {"magick_rgb.png", kColour, Storage::Direct},
    {"magick_interlaced.png", kColour, Storage::Direct},
    {"bmp1_core.bmp", kMono, Storage::Palette, 2},
    {"bmp1.bmp", kMono, Storage::Palette, 2},
    {"bmp4_core.bmp", kColour, Storage::Palette, 16},
    {"bmp4.bmp", kColour, Storage::Palette, 16},
    {"bmp4_rle4.bmp", kColour, Storage::Palette, 16},
    {"bmp8_core.bmp", kColour, Storage::Palette, 256},
    {"bmp8.bmp", kColour, Storage::Palette, 256},
    {"bmp8_used16.bmp", kColour, Storage::Palette, 16},
    {"bmp8_top_down.bmp", kColour, Storage::Palette, 16},
    {"bmp8_rle8.bmp", kColour, Storage::Palette, 16},
    {"bmp8_rle8_top_down.bmp", kColour, Storage::Palette, 16},
    {"bmp8_v4.bmp", kColour, Storage::Palette, 16},
    {"bmp8_v5.bmp", kColour, Storage::Palette, 16},
    {"bmp16.bmp", kColour, Storage::Direct},
    {"bmp16_565.bmp", kColour, Storage::Direct},
    {"bmp16_v5_565.bmp", kColour, Storage::Direct},
    {"bmp24_core.bmp", kColour, Storage::Direct},
    {"bmp24.bmp", kColour, Storage::Direct},
    {"bmp24_top_down.bmp", kColour, Storage::Direct},
    {"bmp24_v4.bmp", kColour, Storage::Direct},
    {"bmp32.bmp", kColour, Storage::Direct},
    {"bmp32_fields.bmp", kColour, Storage::Direct},
    {"bmp32_v4_alpha.bmp", kColour, Storage::AlphaPattern},
    {"bmp32_v5_alpha.bmp", kColour, Storage::AlphaPattern},
    {"magick4.bmp", kColour, Storage::OtherPalette},
    {"magick24.bmp", kColour, Storage::Direct},
    {"pcx1.pcx", kMono, Storage::Palette, 2},
    {"pcx4.pcx", kColour, Storage::Palette, 16},
    {"pcx1x4.pcx", kColour, Storage::Palette, 16},
    {"pcx8.pcx", kColour, Storage::Palette, 256},
    {"pcx8_window.pcx", kColour, Storage::Palette, 256},
    {"pcx24.pcx", kColour, Storage::Direct},
    {"pcx24_padded.pcx", kColour, Storage::Direct},
    {"magick8.pcx", kColour, Storage::OtherPalette},
    {"magick24.pcx", kColour, Storage::Direct},
};

INSTANTIATE_TEST_SUITE_P(EveryFormat, InputVariant, testing::ValuesIn(kVariants),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

// Variants holding the same pixels the same way (the same picture, palette
// size and see-through pixels) write byte-identical C files, whatever the
// format and its flavour: interlacing, RLE, top-down rows, header versions,
// bit depths of the samples.
TEST(InputVariants, SamePixelsWriteTheSameFiles) {
    std::map<std::string, std::pair<std::string, std::map<std::string, std::string>>> firstOfGroup;
    for (const Variant& v : kVariants) {
        if (std::string(v.file).ends_with(".png") && !ReadsPng()) continue;
        if (v.storage == Storage::OtherPalette) continue;
        std::string group = std::to_string(static_cast<int>(v.picture));
        group += HasPalette(v) ? " palette " + std::to_string(v.paletteSize) : " direct";
        group += v.storage == Storage::AlphaPattern ? " alpha" : "";
        group += v.storage == Storage::GreyKey || v.storage == Storage::RedKey ? " key" : "";
        group += v.storage == Storage::PaletteTrns ? " trns" : "";
        for (const char* bpp : {"8", "16"}) {
            const Converted c = Convert(v, {"--bpp", bpp});
            ASSERT_EQ(c.result.exitStatus, 0) << v.file << ": " << c.result.err;
            const auto [known, added] =
                firstOfGroup.try_emplace(group + " " + bpp, v.file, c.files);
            if (!added) {
                EXPECT_EQ(c.files, known->second.second)
                    << v.file << " and " << known->second.first << " at " << bpp << " bpp";
            }
        }
    }
    // Groups with one member only would prove nothing.
    EXPECT_GE(firstOfGroup.size(), 8u);
}

// The bundled sample, drawn once and saved as PCX and as PNG.
TEST(InputVariants, SampleAsPngAndPcxWritesTheSameFiles) {
    if (!ReadsPng()) GTEST_SKIP() << "no PNG in this build";
    std::map<std::string, std::string> files[2];
    const char* names[2] = {"ship.pcx", "ship.png"};
    for (int i = 0; i < 2; ++i) {
        ScratchDir dir;
        const ProgramResult r = Lumi({Sample(names[i])}, dir.path());
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        for (const std::string& name : testsupport::DirectoryEntries(dir.path()))
            files[i][name] = ReadFileBytes(dir / name);
    }
    EXPECT_EQ(files[0].size(), 2u);
    EXPECT_EQ(files[0], files[1]);
}

}  // namespace
}  // namespace lumitest
