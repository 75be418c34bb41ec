#include "lumi/gba/colour_text.h"

#include <cstdio>

namespace lumi {

std::string HexColour(const Rgba& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

std::string HexBgr15(std::uint16_t colour) {
    char text[7];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(colour));
    return text;
}

}  // namespace lumi
