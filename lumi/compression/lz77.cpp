// LZ77 for the BIOS: an item is a literal byte or a reference of 3 to 18
// bytes at a distance of 2 to 4096 (1 would break the 16-bit VRAM copy); a
// flag byte before every eight items tells them apart, its top bit first.
//
// The parse is optimal. Every length up to a position's longest match is
// available at that match's distance, so the longest match per position is
// all the parse needs. A dynamic programme runs backwards over the positions
// with the cost of the rest of the stream in bits; only the last 19
// positions' costs are kept, and the choice per position.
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

// Matches of at least this length are looked for in chains of positions that
// share their first kLongPrefix bytes: drawn art repeats short runs so often
// that a chain of 3-byte prefixes holds hundreds of positions, while the long
// match is usually in a short chain.
constexpr std::size_t kLongPrefix = 6;

std::uint32_t HashLong(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < kLongPrefix; ++k) v |= std::uint64_t{p[k]} << (8 * k);
    return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15ull) >> 48);
}

// A chain of earlier positions by the hash of their first bytes.
struct Chains {
    explicit Chains(std::size_t n) : head(kHashSize, -1), previous(n, -1) {}
    void Enter(std::uint32_t hash, std::size_t position) {
        previous[position] = head[hash];
        head[hash] = static_cast<std::int32_t>(position);
    }
    std::vector<std::int32_t> head;
    std::vector<std::int32_t> previous;
};

// Walks a chain from the nearest position on, raising `best` (and its
// distance) with every longer match up to `limit`; ends at the window's edge.
void SearchChain(const Chains& chains, std::uint32_t hash, const std::uint8_t* bytes, std::size_t i,
                 std::size_t limit, std::size_t& best, std::size_t& bestDistance) {
    const std::uint8_t* at = bytes + i;
    for (std::int32_t candidate = chains.head[hash];
         candidate >= 0 && i - static_cast<std::size_t>(candidate) <= kMaxDistance;
         candidate = chains.previous[static_cast<std::size_t>(candidate)]) {
        const std::uint8_t* from = bytes + candidate;
        // A candidate can only win if it also matches the byte that would
        // make it longer than the best so far.
        if (from[best] != at[best]) continue;
        std::size_t length = 0;
        while (length < limit && from[length] == at[length]) ++length;
        if (length > best) {
            best = length;
            bestDistance = i - static_cast<std::size_t>(candidate);
            if (best == limit) return;
        }
    }
}

// The longest match at every position, at the nearest distance giving it.
// Every position whose first kLongPrefix bytes equal those at i is in i's long
// chain, so a match of that length or more is found there; only when there is
// none is the 3-byte chain searched, for the lengths below.
std::vector<Match> FindLongestMatches(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<Match> matches(n);
    if (n < kMinMatch) return matches;
    Chains shortChains(n), longChains(n);
    const std::uint8_t* bytes = data.data();
    // Positions enter the chains two steps late, so the chain searched at i
    // never offers i - 1.
    for (std::size_t i = 0; i + kMinMatch <= n; ++i) {
        if (i >= kMinDistance) {
            const std::size_t entering = i - kMinDistance;
            shortChains.Enter(Hash3(bytes + entering), entering);
            if (entering + kLongPrefix <= n) longChains.Enter(HashLong(bytes + entering), entering);
        }
        const std::size_t limit = std::min(kMaxMatch, n - i);
        std::size_t best = kMinMatch - 1;
        std::size_t bestDistance = 0;
        if (limit >= kLongPrefix) {
            best = kLongPrefix - 1;
            SearchChain(longChains, HashLong(bytes + i), bytes, i, limit, best, bestDistance);
            if (bestDistance == 0) best = kMinMatch - 1;
        }
        if (bestDistance == 0)
            SearchChain(shortChains, Hash3(bytes + i), bytes, i, std::min(limit, kLongPrefix - 1),
                        best, bestDistance);
        if (best >= kMinMatch)
            matches[i] = {static_cast<std::uint8_t>(best),
                          static_cast<std::uint16_t>(bestDistance)};
    }
    return matches;
}

}  // namespace

std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint8_t> out = StreamHeader(StreamType(Compression::Lz77, 8), n);
    const std::vector<Match> matches = FindLongestMatches(data);

    // bits[i & kMask]: the fewest bits for data[i..], at 9 per literal and 17
    // per reference (8 or 16 of data, 1 of flag). The stream's length in bytes
    // is the data bytes plus one flag byte per eight items, which is the bit
    // count divided by 8 and rounded up; so the fewest bits give the fewest
    // bytes, and one cost per position suffices. The ring is a power of two
    // so that the position wraps with a mask.
    constexpr std::size_t kRing = 32;
    static_assert(kRing > kMaxMatch);
    constexpr std::size_t kMask = kRing - 1;
    std::array<std::uint64_t, kRing> bits{};
    // choice[i]: the item taken at i, 1 for a literal or a reference's length.
    std::vector<std::uint8_t> choice(n);
    for (std::size_t i = n; i-- > 0;) {
        std::uint64_t best = 9 + bits[(i + 1) & kMask];
        std::uint8_t taken = 1;
        // References cost the same whatever their length; the longest wins a tie.
        for (std::size_t length = matches[i].length; length >= kMinMatch; --length) {
            const std::uint64_t c = 17 + bits[(i + length) & kMask];
            if (c < best || (c == best && taken == 1)) {
                best = c;
                taken = static_cast<std::uint8_t>(length);
            }
        }
        bits[i & kMask] = best;
        choice[i] = taken;
    }

    std::size_t flagAt = 0;
    std::size_t s = 0;
    for (std::size_t i = 0; i < n; s = (s + 1) & 7) {
        if (s == 0) {
            flagAt = out.size();
            out.push_back(0);
        }
        const std::size_t length = choice[i];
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
