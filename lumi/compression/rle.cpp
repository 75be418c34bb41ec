// Run-length coding for the BIOS: a flag byte with the top bit set is followed
// by one byte repeated (flag & 0x7F) + 3 times (3 to 130); with the top bit
// clear, by (flag & 0x7F) + 1 bytes taken as they are (1 to 128).
//
// The split into blocks is optimal, by a dynamic programme backwards over the
// positions: cost[i] is the fewest bytes for data[i..]. A plain block from i
// best ends at the j in (i, i + 128] with the least j + cost[j]; a run from i
// best ends at the k in [i + 3, i + run] with the least cost[k]. Both minima
// come from sliding windows, so the programme stays linear. Ties go to a run
// over a plain block, to the longer run and to the shorter plain block.
//
// The windows hold the costs they need and the last three costs are locals,
// so what is kept per input byte is only the flag byte of the block the
// programme chose there.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "lumi/compression/bios_compression.h"
#include "lumi/compression/stream_header.h"

namespace lumi {

namespace {

constexpr std::uint32_t kMinRun = 3;
constexpr std::uint32_t kMaxRun = 130;
constexpr std::uint32_t kMaxPlain = 128;
constexpr std::uint8_t kRunFlag = 0x80;
constexpr std::size_t kShortCopy = 16;

}  // namespace

std::vector<std::uint8_t> CompressRle(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint8_t> out = StreamHeader(StreamType(Compression::Rle, 8), n);
    if (n == 0) return out;
    const auto size = static_cast<std::uint32_t>(n);  // the header holds n in 24 bits

    // The chosen block's flag byte at each i; every one is written before it is read.
    const auto flag = std::make_unique_for_overwrite<std::uint8_t[]>(n);

    // Two sliding minima, each a double-ended queue in a fixed ring of 256
    // (neither holds more than 130 entries) of a position and its value,
    // the least value at the front, rising (plain) or not falling (run)
    // towards the back. The ring ends and the fronts are plain locals that
    // stay in registers: the hot loop is a chain that runs from one cost to
    // the next, and a load on it, above all one of a value just stored, costs
    // more than the rest of the step.
    //   plain: ends j in (i, i + 128] by j + cost[j], ties to the smaller j;
    //   run: ends k in [i + 3, i + min(run, 130)] by cost[k], ties to the
    //   larger k.
    std::array<std::uint32_t, 256> plainEnd{}, plainValue{}, runEnd{}, runValue{};
    std::uint32_t plainFront = 0, plainBack = 0, runFront = 0, runBack = 0;  // back: one past
    std::uint32_t plainFrontEnd = 0, plainFrontValue = 0, runFrontEnd = 0, runFrontValue = 0;
    // cost[i + 1], cost[i + 2] and cost[i + 3], a run's newest end.
    std::uint32_t cost1 = 0, cost2 = 0, cost3 = 0;
    std::uint32_t runLength = 0;  // how many bytes from i on equal data[i]
    for (std::uint32_t i = size; i-- > 0;) {
        const std::uint32_t j = i + 1;
        const std::uint32_t reach = j + cost1;
        while (plainBack != plainFront && plainValue[(plainBack - 1) & 255] >= reach) --plainBack;
        if (plainBack == plainFront) {
            plainFrontEnd = j;
            plainFrontValue = reach;
        }
        plainEnd[plainBack & 255] = j;
        plainValue[plainBack & 255] = reach;
        ++plainBack;
        if (plainFrontEnd > i + kMaxPlain) {  // one enters, one leaves
            ++plainFront;
            plainFrontEnd = plainEnd[plainFront & 255];
            plainFrontValue = plainValue[plainFront & 255];
        }

        if (j < size && data[j] == data[i]) {
            ++runLength;
        } else {
            runLength = 1;
            runFront = runBack;
        }
        if (runLength >= kMinRun) {
            while (runBack != runFront && runValue[(runBack - 1) & 255] > cost3) --runBack;
            if (runBack == runFront) {
                runFrontEnd = i + kMinRun;
                runFrontValue = cost3;
            }
            runEnd[runBack & 255] = i + kMinRun;
            runValue[runBack & 255] = cost3;
            ++runBack;
            if (runFrontEnd > i + kMaxRun) {
                ++runFront;
                runFrontEnd = runEnd[runFront & 255];
                runFrontValue = runValue[runFront & 255];
            }
        }

        // A plain block to j costs its flag byte, j - i bytes and cost[j].
        std::uint32_t cost = 1 + plainFrontValue - i;
        if (runBack != runFront && 2 + runFrontValue <= cost) {
            cost = 2 + runFrontValue;
            flag[i] = static_cast<std::uint8_t>(kRunFlag | (runFrontEnd - i - kMinRun));
        } else {
            flag[i] = static_cast<std::uint8_t>(plainFrontEnd - i - 1);
        }
        cost3 = cost2;
        cost2 = cost1;
        cost1 = cost;
    }

    // Room for the blocks and for 16 bytes copied at once after a flag byte.
    out.resize(4 + static_cast<std::size_t>(cost1) + 1 + kShortCopy);
    std::uint8_t* write = out.data() + 4;
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t f = flag[i];
        const bool run = (f & kRunFlag) != 0;
        const std::size_t length = run ? std::size_t{f & 0x7Fu} + kMinRun : std::size_t{f} + 1;
        *write = f;
        if (i + kShortCopy <= n && (run || length <= kShortCopy)) {
            // Without a branch on the kind of block: the 16 bytes from i start
            // with the run's byte, and a short plain block is within them.
            std::memcpy(write + 1, data.data() + i, kShortCopy);
        } else {
            std::memcpy(write + 1, data.data() + i, run ? 1 : length);
        }
        write += run ? 2 : 1 + length;
        i += length;
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    PadToWord(out);
    return out;
}

}  // namespace lumi
