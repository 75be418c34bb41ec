// What the command line and option files decide about one image's conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "lumi/image.h"

namespace lumi {

enum class Layout { Bitmap, Tiles, Sprite };

// `--transparent INDEX` or `--transparent '#RRGGBB'`.
using TransparentChoice = std::variant<std::uint8_t, Rgba>;

struct ConversionOptions {
    std::string symbol;    // the symbol base: ship -> shipTiles, shipPal, ...
    int bitsPerPixel = 8;  // 4, 8 or 16
    Layout layout = Layout::Bitmap;
    std::uint32_t spriteWidth = 0;  // with Layout::Sprite: one of the GBA's object shapes
    std::uint32_t spriteHeight = 0;
    std::optional<TransparentChoice> transparent;
    std::optional<int> paletteCount;  // 1 to 256; unset: the default for the image
    bool writePalette = true;         // false: --no-palette
    bool paletteOnly = false;         // --palette-only
};

}  // namespace lumi
