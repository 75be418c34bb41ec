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
// byte at a time. A run longer than what is left is cut at `count` and its
// rest dropped: the whole picture is one stream here, so what is cut lies past
// the last pixel.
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

// The part of a run that did not fit into the last piece decoded.
struct PcxRunCarry {
    std::size_t count = 0;
    std::uint8_t value = 0;
};

// Fills `count` bytes at `out` from the coded stream, one piece (a stored
// line) at a time: a run that passes the end of a piece goes on at the start
// of the next, as many encoders write runs across line ends.
template <class NextByte>
void DecodePcxRunsCarried(NextByte&& next, std::uint8_t* out, std::size_t count,
                          PcxRunCarry& carry) {
    std::size_t i = std::min(carry.count, count);
    std::memset(out, carry.value, i);
    carry.count -= i;
    while (i < count) {
        const std::uint8_t b = next();
        if (b <= 192) {
            out[i++] = b;
            continue;
        }
        const std::size_t run = b - 192u;
        const std::uint8_t value = next();
        const std::size_t fits = std::min(run, count - i);
        std::memset(out + i, value, fits);
        i += fits;
        carry = {run - fits, value};
    }
}

}  // namespace graphics
