// Rows of palette indices as PNG and BMP files store them: 1, 2, 4 or 8 bits
// per pixel, the leftmost pixel in the high bits of each byte. The readers
// unpack them a row at a time into one byte per pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace lumi::readers {

// Unpacks the first `width` indices of `row` (at least (width * bits + 7) / 8
// bytes) into `out` (width bytes). `bits` is 1, 2, 4 or 8.
void UnpackIndexRow(const std::uint8_t* row, std::size_t width, unsigned bits, std::uint8_t* out);

// Where the first index at or past `colours` lies in `indices`, if any does.
std::optional<std::size_t> FirstIndexPast(std::span<const std::uint8_t> indices,
                                          std::size_t colours);

}  // namespace lumi::readers
