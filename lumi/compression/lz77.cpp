// LZ77 for the BIOS: an item is a literal byte or a reference of 3 to 18
// bytes at a distance of 2 to 4096 (1 would break the 16-bit VRAM copy); a
// flag byte before every eight items tells them apart, its top bit first.
//
// The parse is optimal. Every length up to a position's longest match is
// available at that match's distance, so the longest match per position is
// all the parse needs. The cost of the rest of the stream depends on the
// position and on how many items the current flag byte already holds, so the
// dynamic programme runs backwards over both; only the last 19 positions'
// costs are kept, and the choice per position and flag state.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "lumi/compression/bios_compression.h"
#include "lumi/compression/stream_header.h"

namespace lumi {

namespace {

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;
constexpr std::size_t kMinDistance = 2;
constexpr std::size_t kMaxDistance = 4096;
constexpr std::size_t kHashSize = 1 << 16;

struct Match {
    std::uint8_t length = 0;     // 0 when there is none of at least kMinMatch
    std::uint16_t distance = 0;  // kMinDistance to kMaxDistance
};

std::uint32_t Hash3(const std::uint8_t* p) {
    return ((p[0] << 16 | p[1] << 8 | p[2]) * 2654435761u) >> 16;
}

// The longest match at every position, at the nearest distance giving it.
std::vector<Match> FindLongestMatches(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<Match> matches(n);
    if (n < kMinMatch) return matches;
    std::vector<std::int32_t> head(kHashSize, -1);
    std::vector<std::int32_t> previous(n, -1);
    const std::uint8_t* bytes = data.data();
    // Positions enter the chains two steps late, so the chain searched at i
    // never offers i - 1.
    for (std::size_t i = 0; i + kMinMatch <= n; ++i) {
        if (i >= kMinDistance) {
            const std::size_t entering = i - kMinDistance;
            const std::uint32_t h = Hash3(bytes + entering);
            previous[entering] = head[h];
            head[h] = static_cast<std::int32_t>(entering);
        }
        const std::size_t limit = std::min(kMaxMatch, n - i);
        std::size_t best = kMinMatch - 1;
        std::size_t bestDistance = 0;
        for (std::int32_t candidate = head[Hash3(bytes + i)];
             candidate >= 0 && i - static_cast<std::size_t>(candidate) <= kMaxDistance;
             candidate = previous[static_cast<std::size_t>(candidate)]) {
            const std::uint8_t* from = bytes + candidate;
            const std::uint8_t* at = bytes + i;
            // A candidate can only win if it also matches the byte that would
            // make it longer than the best so far.
            if (from[best] != at[best]) continue;
            std::size_t length = 0;
            while (length < limit && from[length] == at[length]) ++length;
            if (length > best) {
                best = length;
                bestDistance = i - static_cast<std::size_t>(candidate);
                if (best == limit) break;
            }
        }
        if (best >= kMinMatch)
            matches[i] = {static_cast<std::uint8_t>(best),
                          static_cast<std::uint16_t>(bestDistance)};
    }
    return matches;
}

}  // namespace

std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint8_t> out = StreamHeader(0x10, n);
    const std::vector<Match> matches = FindLongestMatches(data);

    // ahead[(i & kMask) * 8 + s]: bytes needed for data[i..] when the current
    // flag byte already holds (s + 1) % 8 items (0: the next item starts a new
    // one). Each row is kept turned by one state because an item at i leads
    // from state s to state s + 1 at its end: row i + length then serves
    // state s at lane s, and the eight states are worked out side by side.
    // The ring is a power of two so that the position wraps with a mask.
    constexpr std::size_t kRing = 32;
    static_assert(kRing > kMaxMatch);
    constexpr std::size_t kMask = kRing - 1;
    constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max() / 2;
    alignas(32) std::array<std::uint32_t, kRing * 8> ahead{};
    // choice[i * 8 + s]: the item taken there, 1 for a literal or a length.
    std::vector<std::uint8_t> choice(n * 8);
    // A new flag byte is due in state 0.
    constexpr std::uint32_t kFlag[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = n; i-- > 0;) {
        const std::size_t maxLength = matches[i].length;
        alignas(32) std::uint32_t best[8];
        alignas(8) std::uint8_t taken[8];
        for (std::size_t s = 0; s < 8; ++s) {
            best[s] = kNever;
            taken[s] = 1;
        }
        // References cost two bytes whatever their length; the longest wins a tie.
        for (std::size_t length = maxLength; length >= kMinMatch; --length) {
            const std::uint32_t* row = &ahead[((i + length) & kMask) * 8];
            for (std::size_t s = 0; s < 8; ++s) {
                const std::uint32_t c = kFlag[s] + 2 + row[s];
                const bool better = c < best[s];
                best[s] = better ? c : best[s];
                taken[s] = better ? static_cast<std::uint8_t>(length) : taken[s];
            }
        }
        const std::uint32_t* literalRow = &ahead[((i + 1) & kMask) * 8];
        for (std::size_t s = 0; s < 8; ++s) {
            const std::uint32_t literal = kFlag[s] + 1 + literalRow[s];
            const bool better = literal < best[s];
            best[s] = better ? literal : best[s];
            taken[s] = better ? 1 : taken[s];
        }
        std::uint32_t* own = &ahead[(i & kMask) * 8];
        for (std::size_t s = 0; s < 8; ++s) {
            own[s] = best[(s + 1) & 7];
            choice[i * 8 + s] = taken[s];
        }
    }

    std::size_t flagAt = 0;
    std::size_t s = 0;
    for (std::size_t i = 0; i < n; s = (s + 1) & 7) {
        if (s == 0) {
            flagAt = out.size();
            out.push_back(0);
        }
        const std::size_t length = choice[i * 8 + s];
        if (length == 1) {
            out.push_back(data[i]);
            i += 1;
            continue;
        }
        const std::size_t d = matches[i].distance - 1;
        out[flagAt] |= static_cast<std::uint8_t>(0x80 >> s);
        out.push_back(static_cast<std::uint8_t>((length - kMinMatch) << 4 | d >> 8));
        out.push_back(static_cast<std::uint8_t>(d & 0xFF));
        i += length;
    }
    PadToWord(out);
    return out;
}

}  // namespace lumi
