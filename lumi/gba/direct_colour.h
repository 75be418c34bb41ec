// 16 bpp direct colour: one 15-bit colour per pixel, 0x0000 for transparent
// pixels, no palette.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "lumi/gba/conversion_options.h"
#include "lumi/image.h"

namespace lumi {

// Transparent are: palette entries that are fully transparent (a PNG's tRNS)
// and the entry `transparent` names; in images without a palette, pixels of
// alpha 0 and of the transparent colour. Partial alpha is an error there.
std::vector<std::uint16_t> DirectColours(const Image& image,
                                         const std::optional<TransparentChoice>& transparent);

}  // namespace lumi
