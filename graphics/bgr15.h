// The GBA's 15-bit colour: five bits each of blue, green and red, red in the
// low bits, bit 15 clear. Every program that writes a palette uses this rule.
#pragma once

#include <cstdint>

namespace graphics {

constexpr std::uint16_t Bgr15(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint16_t>((blue >> 3) << 10 | (green >> 3) << 5 | (red >> 3));
}

}  // namespace graphics
