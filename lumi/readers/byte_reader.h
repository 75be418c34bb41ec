// Little-endian fields at fixed offsets of a file held in memory, read only
// after the caller made sure they lie inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lumi::readers {

inline std::uint16_t U16At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t U32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

inline std::int32_t I32At(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(U32At(bytes, at));
}

}  // namespace lumi::readers
