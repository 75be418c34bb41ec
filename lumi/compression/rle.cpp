// Run-length coding for the BIOS: a flag byte with the top bit set is followed
// by one byte repeated (flag & 0x7F) + 3 times (3 to 130); with the top bit
// clear, by (flag & 0x7F) + 1 bytes taken as they are (1 to 128).
//
// The split into blocks is optimal, by a dynamic programme backwards over the
// positions: cost[i] is the fewest bytes for data[i..]. A plain block's best
// length is the minimum of (j + cost[j]) over the next 128 positions, kept in
// a sliding-window deque, so the programme stays linear.
#include <algorithm>
#include <deque>

#include "lumi/compression/bios_compression.h"
#include "lumi/compression/stream_header.h"

namespace lumi {

namespace {

constexpr std::size_t kMinRun = 3;
constexpr std::size_t kMaxRun = 130;
constexpr std::size_t kMaxPlain = 128;

}  // namespace

std::vector<std::uint8_t> CompressRle(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint8_t> out = StreamHeader(StreamType(Compression::Rle, 8), n);
    std::vector<std::size_t> cost(n + 1, 0);
    // choice[i]: a run's length (positive) or a plain block's length (negative).
    std::vector<std::int16_t> choice(n, 0);
    std::deque<std::size_t> window;  // positions j in (i, i + 128], j + cost[j] increasing
    std::size_t runLength = 0;       // how many bytes from i on equal data[i]
    for (std::size_t i = n; i-- > 0;) {
        runLength = (i + 1 < n && data[i + 1] == data[i]) ? runLength + 1 : 1;
        const std::size_t j = i + 1;
        while (!window.empty() && window.back() + cost[window.back()] >= j + cost[j])
            window.pop_back();
        window.push_back(j);
        while (window.front() > i + kMaxPlain) window.pop_front();

        const std::size_t plainEnd = window.front();
        std::size_t best = 1 + (plainEnd - i) + cost[plainEnd];
        std::int16_t taken = static_cast<std::int16_t>(-static_cast<int>(plainEnd - i));
        const std::size_t longest = std::min(runLength, kMaxRun);
        for (std::size_t length = longest; length >= kMinRun; --length) {
            const std::size_t c = 2 + cost[i + length];
            if (c < best || (c == best && taken < 0)) {
                best = c;
                taken = static_cast<std::int16_t>(length);
            }
        }
        cost[i] = best;
        choice[i] = taken;
    }

    for (std::size_t i = 0; i < n;) {
        if (choice[i] > 0) {
            const std::size_t length = static_cast<std::size_t>(choice[i]);
            out.push_back(static_cast<std::uint8_t>(0x80 | (length - kMinRun)));
            out.push_back(data[i]);
            i += length;
        } else {
            const std::size_t length = static_cast<std::size_t>(-choice[i]);
            out.push_back(static_cast<std::uint8_t>(length - 1));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                       data.begin() + static_cast<std::ptrdiff_t>(i + length));
            i += length;
        }
    }
    PadToWord(out);
    return out;
}

}  // namespace lumi
