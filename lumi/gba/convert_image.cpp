#include "lumi/gba/convert_image.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "graphics/bgr15.h"
#include "lumi/gba/direct_colour.h"
#include "lumi/gba/given_palette.h"
#include "lumi/gba/indexed_image.h"
#include "lumi/gba/palette_banks.h"
#include "lumi/gba/pixel_packing.h"
#include "lumi/gba/tile_arrangement.h"
#include "lumi/gba/tile_set.h"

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
    AddStoredBlock(asset, StoredBlock(name, "img", ElementType::Word, std::move(data),
                                      options.compression, options.bitsPerPixel == 4 ? 4 : 8));
}

// What a game needs to show a sheet's frames as objects without counting
// them itself: their number and size, and the attribute values of their shape.
void AddSpriteNumbers(ConvertedAsset& asset, const Image& image, const ConversionOptions& options) {
    const std::uint32_t w = options.spriteWidth, h = options.spriteHeight;
    const ObjectAttributes attributes = ObjectAttributesOf(w, h);
    const std::string& symbol = options.symbol;
    asset.defines.push_back(
        {symbol + "Frames", std::int64_t{image.width / w} * (image.height / h)});
    asset.defines.push_back({symbol + "FrameTiles", std::int64_t{w / 8} * (h / 8)});
    asset.defines.push_back({symbol + "FrameLen", std::int64_t{w} * h * options.bitsPerPixel / 8});
    asset.defines.push_back({symbol + "ObjShape", attributes.shape});
    asset.defines.push_back({symbol + "ObjSize", attributes.size});
}

// The image data, and a sprite sheet's numbers after it.
void AddImageData(ConvertedAsset& asset, const Image& image, const ConversionOptions& options,
                  std::vector<std::uint8_t> data) {
    AddImageBlock(asset, options, std::move(data));
    if (options.layout == Layout::Sprite) AddSpriteNumbers(asset, image, options);
}

void CheckMapOptions(const ConversionOptions& options) {
    if (options.map == MapKind::None) {
        if (options.blankTile)
            throw ConversionError("a blank tile needs a map (--map or --affine-map)");
        if (options.mapLayout != MapLayout::Flat)
            throw ConversionError("a map layout needs a map (--map or --affine-map)");
        return;
    }
    const std::string what = options.map == MapKind::Affine ? "an affine map" : "a map";
    if (options.layout == Layout::Bitmap)
        throw ConversionError(what + " needs the tiles layout, not a bitmap");
    if (options.layout == Layout::Sprite)
        throw ConversionError(what + " needs the tiles layout, not sprites");
    if (options.paletteOnly)
        throw ConversionError(what + " and the palette alone contradict: the palette alone " +
                              "writes no map");
    if (options.map == MapKind::Affine && options.bitsPerPixel != 8)
        throw ConversionError("an affine map needs 8 bpp (affine backgrounds have 256-colour " +
                              std::string("tiles), not ") + std::to_string(options.bitsPerPixel) +
                              " bpp");
    if (options.map == MapKind::Affine && options.mapLayout != MapLayout::Flat)
        throw ConversionError("an affine map is stored flat; screen blocks are for regular maps");
}

// Where the palette and the tiles go: a bank exists at 4 bpp only, and the
// palette block from it stays within the palette's 256 entries; a tile
// offset counts map entries, so it needs a map.
void CheckPlacement(const ConversionOptions& options) {
    if (options.paletteBank) {
        const int bank = *options.paletteBank;
        if (bank < 0 || bank > 15)
            throw ConversionError("the palette bank must be 0 to 15, not " + std::to_string(bank));
        if (options.bitsPerPixel != 4)
            throw ConversionError("a palette bank needs 4 bpp (16-colour banks), not " +
                                  std::to_string(options.bitsPerPixel) + " bpp");
        if (options.paletteCount && 16 * bank + *options.paletteCount > 256)
            throw ConversionError(std::to_string(*options.paletteCount) +
                                  " palette entries from bank " + std::to_string(bank) +
                                  " pass the palette's 256");
    }
    if (options.tileOffset) {
        if (options.map == MapKind::None)
            throw ConversionError("a tile offset needs a map (--map or --affine-map)");
        const int limit =
            static_cast<int>(options.map == MapKind::Affine ? kAffineMapTiles : kRegularMapTiles);
        if (*options.tileOffset < 0 || *options.tileOffset >= limit)
            throw ConversionError("the tile offset must be 0 to " + std::to_string(limit - 1) +
                                  " for " +
                                  (options.map == MapKind::Affine ? "an affine" : "a regular") +
                                  " map, not " + std::to_string(*options.tileOffset));
    }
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
    if (options.palette && bpp == 16)
        throw ConversionError("16 bpp is direct colour and takes no palette");
    if (options.palette && options.paletteBank)
        throw ConversionError("a given palette's banks are the banks; no palette bank moves them");
    if (options.palette &&
        (options.palette->entries.empty() || options.palette->entries.size() > 256))
        throw ConversionError("a palette has 1 to 256 entries, not " +
                              std::to_string(options.palette->entries.size()));
    if (options.paletteOnly && !options.writePalette)
        throw ConversionError("the palette alone and no palette leave nothing to write");
    CheckMapOptions(options);
    CheckPlacement(options);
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

StoredData StoredBlock(std::string symbol, std::string binaryName, ElementType element,
                       std::vector<std::uint8_t> bytes, Compression compression, int symbolBits) {
    std::uint8_t streamType = 0;
    if (compression != Compression::None) {
        CompressedBlock packed = CompressBlock(bytes, compression, symbolBits);
        // Auto may find the data smallest as it is; it then stays as given.
        if (packed.method != Compression::None) {
            bytes = std::move(packed.bytes);
            element = ElementType::Word;  // a stream the BIOS reads from a word boundary
            // As the stream's header has it: Huffman picks its symbol size per block.
            streamType = bytes.front();
        }
    }
    return {{std::move(symbol), std::move(binaryName), element, std::move(bytes)}, streamType};
}

void AddBlock(ConvertedAsset& asset, DataBlock block) {
    asset.defines.push_back({block.symbol + "Len", static_cast<std::int64_t>(block.bytes.size())});
    asset.blocks.push_back(std::move(block));
}

void AddStoredBlock(ConvertedAsset& asset, StoredData stored) {
    DataBlock& block = stored.block;
    asset.defines.push_back({block.symbol + "Len", static_cast<std::int64_t>(block.bytes.size())});
    asset.defines.push_back({block.symbol + "Compression", stored.streamType, Notation::Hex});
    asset.blocks.push_back(std::move(block));
}

void AddPaletteBlock(ConvertedAsset& asset, const std::string& symbol,
                     const ConversionOptions& options, const std::vector<Rgba>& palette,
                     std::size_t defaultCount) {
    const std::size_t count =
        options.paletteCount ? static_cast<std::size_t>(*options.paletteCount) : defaultCount;
    AddBlock(asset, {symbol + "Pal", "pal", ElementType::HalfWord, PaletteBytes(palette, count)});
}

ConvertedAsset ConvertImage(Image image, const ConversionOptions& options, Warnings& warnings) {
    CheckConversionOptions(options);
    if (options.map != MapKind::None)
        return ConvertMappedImage(std::move(image), options, warnings);
    if (options.palette) {
        // The pixels become indices into the given palette, which is then
        // written entry for entry unless a count is given.
        if (!options.paletteOnly) CheckLayoutSize(image.width, image.height, options);
        Image mapped = OntoGivenPalette(image, *options.palette, options.transparent,
                                        options.bitsPerPixel, false, options.alphaThreshold);
        ConversionOptions rest = options;
        rest.palette.reset();
        rest.transparent.reset();
        rest.alphaThreshold.reset();
        rest.paletteCount =
            options.paletteCount.value_or(static_cast<int>(options.palette->entries.size()));
        return ConvertImage(std::move(mapped), rest, warnings);
    }
    const bool writeData = !options.paletteOnly;
    if (writeData) CheckLayoutSize(image.width, image.height, options);

    ConvertedAsset asset;
    asset.defines.push_back({options.symbol + "Width", image.width});
    asset.defines.push_back({options.symbol + "Height", image.height});

    if (options.bitsPerPixel == 16) {
        std::vector<std::uint8_t> colours =
            DirectColourBytes(image, options.transparent, options.alphaThreshold);
        // The picture's pixels go before the block is stored (and compressed).
        image.indices = {};
        image.pixels = {};
        AddImageData(asset, image, options, std::move(colours));
        return asset;
    }

    // A palette image's indices are taken over as they are: the transparent
    // entry trades places with entry 0 in them, and at 4 bpp the packing
    // takes each index within its bank.
    IndexedImage indexed;
    std::span<const std::uint8_t> indices;
    if (image.hasPalette) {
        PaletteIndexing indexing = IndexPalette(image, options.transparent, options.alphaThreshold);
        indexed = {image.width, image.height, std::move(image.indices),
                   std::move(indexing.palette)};
        if (indexing.swappedWithZero)
            SwapWithZeroInPlace(indexed.indices, indexing.swappedWithZero);
        indices = indexed.indices;
    } else {
        indexed = IndexImage(image, options.transparent, options.bitsPerPixel, warnings,
                             options.alphaThreshold);
        indices = indexed.indices;
    }
    std::size_t defaultPaletteCount = indexed.palette.size();
    if (options.bitsPerPixel == 4) {
        // Without a map nothing names a bank per tile: the image lies in one,
        // and its pixels store the index within it. An image without a palette
        // has at most 15 colours here, so it lies in bank 0. The palette alone
        // asks the pixels nothing but the banks they span.
        std::uint8_t first = 0, last = 0;
        if (image.hasPalette) {
            if (writeData) {
                first = last = BankOfImage(indices, image.width);
            } else {
                first = LowestBank(indices).value_or(0);
                last = HighestBank(indices);
            }
        }
        std::uint8_t bank = last;
        if (options.paletteBank) {
            // The image's banks move to start at the chosen one, and the
            // palette block with them.
            bank = static_cast<std::uint8_t>(*options.paletteBank);
            if (bank + (last - first) > 15)
                throw ConversionError(
                    "the image's palette banks " + std::to_string(first) + " to " +
                    std::to_string(last) + " would be banks " + std::to_string(bank) + " to " +
                    std::to_string(bank + last - first) + "; the banks end at 15");
            indexed.palette.erase(
                indexed.palette.begin(),
                indexed.palette.begin() + static_cast<std::ptrdiff_t>(std::min(
                                              indexed.palette.size(), std::size_t{16} * first)));
            defaultPaletteCount = 16 * (std::size_t{last} - first + 1);
            asset.paletteBanks = last - first + 1;
        } else {
            defaultPaletteCount = 16 * (std::size_t{bank} + 1);
            asset.paletteBanks = bank + 1;
        }
        if (writeData)
            AddImageData(asset, image, options,
                         options.layout == Layout::Tiles
                             ? PackNibbleTiles(indices, image.width, image.height)
                             : ArrangeImageData(PackNibbleRows(indices, image.width, image.height),
                                                image.width, image.height, options));
        asset.defines.push_back({options.symbol + "PalBank", bank});
    } else if (writeData) {
        std::vector<std::uint8_t> rows =
            PackIndexRows(std::move(indexed.indices), image.width, image.height, 8);
        AddImageData(asset, image, options,
                     ArrangeImageData(std::move(rows), image.width, image.height, options));
    }
    if (options.writePalette)
        AddPaletteBlock(asset, options.symbol, options, indexed.palette, defaultPaletteCount);
    return asset;
}

}  // namespace lumi
