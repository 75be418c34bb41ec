// One image's conversion into GBA data: palette building and index mapping,
// packing, layout order, and the blocks with their defines. Each step is a
// function of its own (indexed_image.h, pixel_packing.h, tile_arrangement.h)
// so further steps (tile maps, palette banks, compression) go in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lumi/asset.h"
#include "lumi/diagnostics.h"
#include "lumi/gba/conversion_options.h"
#include "lumi/image.h"

namespace lumi {

// Throws for options that cannot convert any image: a depth other than 4, 8
// or 16, 16 bpp with tiles or sprites, a sprite size that is no object shape,
// a palette count outside 1 to 256, the palette alone where none is written.
void CheckConversionOptions(const ConversionOptions& options);

// The palette block's bytes: `count` entries as little-endian 15-bit colours,
// entries past the palette as 0x0000.
std::vector<std::uint8_t> PaletteBytes(const std::vector<Rgba>& palette, std::size_t count);

// Zero bytes up to a multiple of 4, so the block is whole 32-bit words.
void PadToWords(std::vector<std::uint8_t>& bytes);

// Defines `<symbol>Width`, `<symbol>Height`, `<symbol>BitmapLen` or
// `<symbol>TilesLen`, `<symbol>PalLen` and the blocks `<symbol>Bitmap` or
// `<symbol>Tiles` (32-bit words, written as BASE.img.bin) and `<symbol>Pal`
// (16-bit, BASE.pal.bin), as far as the options write them. Warnings (colours
// that share a 15-bit entry) are added to `warnings`; failures throw
// ConversionError, with the pixel where one is the cause.
ConvertedAsset ConvertImage(const Image& image, const ConversionOptions& options,
                            Warnings& warnings);

}  // namespace lumi
