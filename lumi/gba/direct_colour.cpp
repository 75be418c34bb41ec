#include "lumi/gba/direct_colour.h"

#include <array>
#include <string>

#include "graphics/bgr15.h"
#include "lumi/diagnostics.h"
#include "lumi/gba/indexed_image.h"

namespace lumi {
namespace {

std::vector<std::uint16_t> PaletteImageColours(const Image& image,
                                               const std::optional<TransparentChoice>& transparent,
                                               std::optional<std::uint8_t> alphaThreshold) {
    CheckIndicesInPalette(image);
    // Every transparent entry shows as 0x0000 here: no index needs to be 0.
    const PaletteTransparency resolved =
        ResolvePaletteTransparency(image, transparent, alphaThreshold, false);
    std::array<std::uint16_t, 256> colourOf{};
    for (std::size_t i = 0; i < image.palette.size() && i < colourOf.size(); ++i) {
        const Rgba& e = image.palette[i];
        colourOf[i] = resolved.transparent[i] ? 0 : graphics::Bgr15(e.red, e.green, e.blue);
    }
    std::vector<std::uint16_t> colours(image.indices.size());
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = colourOf[image.indices[i]];
    return colours;
}

std::vector<std::uint16_t> PixelColours(const Image& image,
                                        const std::optional<TransparentChoice>& transparent,
                                        std::optional<std::uint8_t> alphaThreshold) {
    const std::size_t count = image.pixels.size();
    if (count != std::size_t{image.width} * image.height)
        throw ConversionError("the image has " + std::to_string(count) + " pixels for its size " +
                              std::to_string(image.width) + "x" + std::to_string(image.height));
    const std::optional<Rgba> transparentColour = TransparentColour(transparent);
    std::vector<std::uint16_t> colours(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Rgba& p = image.pixels[i];
        const Opacity opacity = OpacityOf(p.alpha, alphaThreshold);
        if (opacity == Opacity::Transparent) continue;  // 0x0000
        if (opacity == Opacity::Partial) throw PartialAlphaError(image, i);
        if (transparentColour && p.red == transparentColour->red &&
            p.green == transparentColour->green && p.blue == transparentColour->blue)
            continue;
        colours[i] = graphics::Bgr15(p.red, p.green, p.blue);
    }
    return colours;
}

}  // namespace

std::vector<std::uint16_t> DirectColours(const Image& image,
                                         const std::optional<TransparentChoice>& transparent,
                                         std::optional<std::uint8_t> alphaThreshold) {
    return image.hasPalette ? PaletteImageColours(image, transparent, alphaThreshold)
                            : PixelColours(image, transparent, alphaThreshold);
}

}  // namespace lumi
