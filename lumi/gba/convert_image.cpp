#include "lumi/gba/convert_image.h"

#include <string>
#include <utility>

#include "graphics/bgr15.h"
#include "lumi/gba/direct_colour.h"
#include "lumi/gba/indexed_image.h"
#include "lumi/gba/pixel_packing.h"
#include "lumi/gba/tile_arrangement.h"

namespace lumi {
namespace {

// The image data in the layout's order, packed at the options' depth.
std::vector<std::uint8_t> ArrangeImageData(std::vector<std::uint8_t> packedRows,
                                           std::uint32_t width, std::uint32_t height,
                                           const ConversionOptions& options) {
    switch (options.layout) {
        case Layout::Bitmap:
            return packedRows;
        case Layout::Tiles:
            return GatherTiles(packedRows, width, options.bitsPerPixel,
                               ImageTileOrder(width / 8, height / 8));
        case Layout::Sprite:
            return GatherTiles(packedRows, width, options.bitsPerPixel,
                               SpriteTileOrder(width / 8, height / 8, options.spriteWidth / 8,
                                               options.spriteHeight / 8));
    }
    return packedRows;
}

void AddImageBlock(ConvertedAsset& asset, const ConversionOptions& options,
                   std::vector<std::uint8_t> data) {
    PadToWords(data);
    const std::string name =
        options.symbol + (options.layout == Layout::Bitmap ? "Bitmap" : "Tiles");
    asset.defines.push_back({name + "Len", static_cast<std::int64_t>(data.size())});
    asset.blocks.push_back({name, "img", ElementType::Word, std::move(data)});
}

void AddPaletteBlock(ConvertedAsset& asset, const ConversionOptions& options,
                     const std::vector<Rgba>& palette) {
    const std::size_t count =
        options.paletteCount ? static_cast<std::size_t>(*options.paletteCount) : palette.size();
    std::vector<std::uint8_t> bytes = PaletteBytes(palette, count);
    asset.defines.push_back({options.symbol + "PalLen", static_cast<std::int64_t>(bytes.size())});
    asset.blocks.push_back(
        {options.symbol + "Pal", "pal", ElementType::HalfWord, std::move(bytes)});
}

}  // namespace

void CheckConversionOptions(const ConversionOptions& options) {
    const int bpp = options.bitsPerPixel;
    if (bpp != 4 && bpp != 8 && bpp != 16)
        throw ConversionError("bits per pixel must be 4, 8 or 16, not " + std::to_string(bpp));
    if (bpp == 16 && options.layout != Layout::Bitmap)
        throw ConversionError("16 bpp is direct colour and converts only as a bitmap");
    if (options.layout == Layout::Sprite)
        CheckObjectShape(options.spriteWidth, options.spriteHeight);
    if (options.paletteCount && (*options.paletteCount < 1 || *options.paletteCount > 256))
        throw ConversionError("the palette count must be 1 to 256, not " +
                              std::to_string(*options.paletteCount));
    if (options.paletteOnly && bpp == 16)
        throw ConversionError("16 bpp writes no palette, so there is no palette to write alone");
    if (options.paletteOnly && !options.writePalette)
        throw ConversionError("the palette alone and no palette leave nothing to write");
}

std::vector<std::uint8_t> PaletteBytes(const std::vector<Rgba>& palette, std::size_t count) {
    std::vector<std::uint8_t> bytes(2 * count);
    for (std::size_t i = 0; i < count && i < palette.size(); ++i) {
        const Rgba& e = palette[i];
        const std::uint16_t colour = graphics::Bgr15(e.red, e.green, e.blue);
        bytes[2 * i] = static_cast<std::uint8_t>(colour);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
    }
    return bytes;
}

void PadToWords(std::vector<std::uint8_t>& bytes) {
    bytes.resize((bytes.size() + 3) / 4 * 4, 0);
}

ConvertedAsset ConvertImage(const Image& image, const ConversionOptions& options,
                            Warnings& warnings) {
    CheckConversionOptions(options);
    const bool writeData = !options.paletteOnly;
    if (writeData) CheckLayoutSize(image.width, image.height, options);

    ConvertedAsset asset;
    asset.defines.push_back({options.symbol + "Width", image.width});
    asset.defines.push_back({options.symbol + "Height", image.height});

    if (options.bitsPerPixel == 16) {
        AddImageBlock(asset, options, PackColourRows(DirectColours(image, options.transparent)));
        return asset;
    }

    IndexedImage indexed = IndexImage(image, options.transparent, options.bitsPerPixel, warnings);
    if (writeData) {
        CheckIndicesFitDepth(indexed, options.bitsPerPixel);
        std::vector<std::uint8_t> rows = PackIndexRows(std::move(indexed.indices), image.width,
                                                       image.height, options.bitsPerPixel);
        AddImageBlock(asset, options,
                      ArrangeImageData(std::move(rows), image.width, image.height, options));
    }
    if (options.writePalette) AddPaletteBlock(asset, options, indexed.palette);
    return asset;
}

}  // namespace lumi
