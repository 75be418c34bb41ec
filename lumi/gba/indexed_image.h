// Palette building and index mapping: every image at 4 and 8 bpp becomes one
// palette index per pixel and a palette whose entry 0 is the transparent one,
// as on the GBA's layers and objects.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumi/diagnostics.h"
#include "lumi/gba/conversion_options.h"
#include "lumi/image.h"

namespace lumi {

struct IndexedImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> indices;  // one per pixel, row by row from the top
    // The entries in index order. Its size is the default number of entries
    // written: the file's own palette size for palette images, the colours
    // found plus entry 0 for the others.
    std::vector<Rgba> palette;
};

// Palette images keep their indices and palette; `transparent` only swaps
// one entry with entry 0 (and the pixels' values with them). Other images get
// index 0 for fully transparent pixels and for the transparent colour, and
// indices from 1 for the other colours in order of first appearance; at most
// 2^bitsPerPixel - 1 of them fit. Colours that are the same in 15 bits share
// an entry, with a warning.
IndexedImage IndexImage(const Image& image, const std::optional<TransparentChoice>& transparent,
                        int bitsPerPixel, Warnings& warnings);

// The palette entry `--transparent` names in a palette image: the index, or
// the first entry of the colour (alpha aside). Throws when there is none.
std::uint8_t TransparentEntry(const std::vector<Rgba>& palette, const TransparentChoice& choice);

// The colour `--transparent` gives an image without a palette. An index can
// only name entry 0 there, which is transparent anyway.
std::optional<Rgba> TransparentColour(const std::optional<TransparentChoice>& choice);

// Throws, naming the first pixel, when an index lies past the palette or the
// index count does not match the size.
void CheckIndicesInPalette(const Image& image);

// The GBA shows a pixel fully or not at all: the error for a pixel (number
// `pixel`, row by row) of an image without a palette whose alpha is neither 0
// nor 255.
ConversionError PartialAlphaError(const Image& image, std::size_t pixel);

PixelPosition PositionOf(std::uint32_t width, std::size_t pixel);

}  // namespace lumi
