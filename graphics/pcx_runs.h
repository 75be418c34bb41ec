// The run-length coding of PCX pixel data: a byte above 192 repeats the byte
// after it (its value minus 192) times; any other byte stands for itself.
// Valid encoders never write a bare 192, so reading it as a plain byte keeps
// every file that they write decoding the same as by the usual rule.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace graphics {

// Fills `count` bytes at `out` from the coded stream that `next()` hands out a
// byte at a time. A run longer than what is left is cut at `count`, so the
// stream may run on across line ends as some encoders write it.
template <class NextByte>
void DecodePcxRuns(NextByte&& next, std::uint8_t* out, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        const std::uint8_t b = next();
        if (b <= 192) {
            out[i++] = b;
            continue;
        }
        const std::size_t run = std::min<std::size_t>(b - 192u, count - i);
        std::memset(out + i, next(), run);
        i += run;
    }
}

}  // namespace graphics
