// How messages spell colours: the 24-bit colour as users write it on the
// command line, the 15-bit colour as the GBA stores it.
#pragma once

#include <cstdint>
#include <string>

#include "lumi/image.h"

namespace lumi {

std::string HexColour(const Rgba& colour);   // "#F8F8F8"
std::string HexBgr15(std::uint16_t colour);  // "0x7FFF"

}  // namespace lumi
