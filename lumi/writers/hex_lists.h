// Data blocks as lists of hexadecimal numbers, the bulk of every C and
// assembler output. A block can be many megabytes, so the text is written
// through a byte-to-digits table straight into a buffer sized in advance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumi {

// How the elements are laid out in lines: each line is `linePrefix`, up to
// `perLine` elements joined by `separator`, then `lineEnd`.
struct HexListLayout {
    std::size_t elementSize = 4;  // bytes per element: 1, 2 or 4
    std::size_t perLine = 8;
    std::string_view linePrefix;
    std::string_view separator;
    std::string_view lineEnd;
};

// The length of the text AppendHexList writes for `byteCount` bytes.
std::size_t HexListLength(std::size_t byteCount, const HexListLayout& layout);

// Appends `bytes` to `out` as `0x`-prefixed upper-case numbers, each built
// from `elementSize` little-endian bytes and written with all its digits
// (0x0000001F). The byte count must be a multiple of the element size.
void AppendHexList(std::string& out, std::span<const std::uint8_t> bytes,
                   const HexListLayout& layout);

}  // namespace lumi
