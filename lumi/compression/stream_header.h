// The 4-byte header every BIOS stream starts with, and the padding after it.
#pragma once

#include <cstdint>
#include <vector>

#include "lumi/diagnostics.h"

namespace lumi {

inline std::vector<std::uint8_t> StreamHeader(std::uint8_t type, std::size_t size) {
    if (size >= (1u << 24))
        throw ConversionError("a block of " + std::to_string(size) +
                              " bytes is too large to compress (at most 16777215)");
    return {type, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16)};
}

inline void PadToWord(std::vector<std::uint8_t>& bytes) {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
}

}  // namespace lumi
