#include "lumi/readers/packed_indices.h"

#include <algorithm>
#include <cstring>

namespace lumi::readers {
namespace {

// Whole bytes first, each giving 8 / Bits indices with shifts the compiler
// knows, so the loop has no division and vectorises; then the pixels of a
// last byte that the row fills only in part.
template <unsigned Bits>
void Unpack(const std::uint8_t* row, std::size_t width, std::uint8_t* out) {
    constexpr unsigned kPerByte = 8 / Bits;
    constexpr unsigned kMask = (1u << Bits) - 1;
    const std::size_t whole = width / kPerByte;
    for (std::size_t i = 0; i < whole; ++i) {
        const unsigned byte = row[i];
        for (unsigned k = 0; k < kPerByte; ++k)
            out[i * kPerByte + k] = static_cast<std::uint8_t>(byte >> (8 - Bits * (k + 1)) & kMask);
    }
    const std::size_t rest = width - whole * kPerByte;
    for (std::size_t k = 0; k < rest; ++k)
        out[whole * kPerByte + k] =
            static_cast<std::uint8_t>(row[whole] >> (8 - Bits * (k + 1)) & kMask);
}

}  // namespace

void UnpackIndexRow(const std::uint8_t* row, std::size_t width, unsigned bits, std::uint8_t* out) {
    switch (bits) {
        case 1:
            Unpack<1>(row, width, out);
            return;
        case 2:
            Unpack<2>(row, width, out);
            return;
        case 4:
            Unpack<4>(row, width, out);
            return;
        default:
            if (width != 0) std::memcpy(out, row, width);
            return;
    }
}

std::optional<std::size_t> FirstIndexPast(std::span<const std::uint8_t> indices,
                                          std::size_t colours) {
    // The maximum first, a loop without branches; the search runs only when
    // some index lies past the palette.
    if (colours >= 256) return std::nullopt;
    std::uint8_t highest = 0;
    for (const std::uint8_t v : indices) highest = std::max(highest, v);
    if (highest < colours) return std::nullopt;
    return static_cast<std::size_t>(
        std::find_if(indices.begin(), indices.end(), [&](std::uint8_t v) { return v >= colours; }) -
        indices.begin());
}

}  // namespace lumi::readers
