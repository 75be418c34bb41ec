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
// Only the last 130 costs are ever read, so they live in a ring; what is kept
// per input byte is the flag byte of the block the programme chose there.
#include <algorithm>
#include <array>
#include <cstring>

#include "lumi/compression/bios_compression.h"
#include "lumi/compression/stream_header.h"

namespace lumi {

namespace {

constexpr std::uint32_t kMinRun = 3;
constexpr std::uint32_t kMaxRun = 130;
constexpr std::uint32_t kMaxPlain = 128;
constexpr std::uint8_t kRunFlag = 0x80;

// A double-ended queue of at most 256 positions in a fixed ring: the windows
// never hold more than 128.
class PositionWindow {
  public:
    bool Empty() const { return front_ == back_; }
    std::uint32_t Front() const { return slots_[front_ & 255]; }
    std::uint32_t Back() const { return slots_[(back_ - 1) & 255]; }
    void PushBack(std::uint32_t position) { slots_[back_++ & 255] = position; }
    void PopBack() { --back_; }
    void PopFront() { ++front_; }
    void Clear() { front_ = back_; }

  private:
    std::array<std::uint32_t, 256> slots_{};
    std::uint32_t front_ = 0;
    std::uint32_t back_ = 0;
};

}  // namespace

std::vector<std::uint8_t> CompressRle(std::span<const std::uint8_t> data) {
    const std::size_t n = data.size();
    std::vector<std::uint8_t> out = StreamHeader(0x30, n);
    if (n == 0) return out;
    const auto size = static_cast<std::uint32_t>(n);  // the header holds n in 24 bits

    std::array<std::uint32_t, 256> cost{};  // cost[j & 255] for j in (i, i + 130]
    cost[size & 255] = 0;
    std::vector<std::uint8_t> flag(n);  // the chosen block's flag byte at each i
    // Plain ends j in (i, i + 128], j + cost[j] strictly increasing from the
    // front (largest j) to the back.
    PositionWindow plainEnds;
    // Run ends k in [i + 3, i + min(run, 130)], cost[k] not decreasing from
    // the front (largest k) to the back.
    PositionWindow runEnds;
    std::uint32_t runLength = 0;  // how many bytes from i on equal data[i]
    for (std::uint32_t i = size; i-- > 0;) {
        const std::uint32_t j = i + 1;
        const std::uint32_t reach = j + cost[j & 255];
        while (!plainEnds.Empty() && plainEnds.Back() + cost[plainEnds.Back() & 255] >= reach)
            plainEnds.PopBack();
        plainEnds.PushBack(j);
        if (plainEnds.Front() > i + kMaxPlain) plainEnds.PopFront();

        if (j < size && data[j] == data[i]) {
            ++runLength;
        } else {
            runLength = 1;
            runEnds.Clear();
        }
        if (runLength >= kMinRun) {
            const std::uint32_t k = i + kMinRun;
            while (!runEnds.Empty() && cost[runEnds.Back() & 255] > cost[k & 255])
                runEnds.PopBack();
            runEnds.PushBack(k);
            if (runEnds.Front() > i + kMaxRun) runEnds.PopFront();
        }

        const std::uint32_t plainEnd = plainEnds.Front();
        const std::uint32_t plainCost = 1 + (plainEnd - i) + cost[plainEnd & 255];
        if (!runEnds.Empty() && 2 + cost[runEnds.Front() & 255] <= plainCost) {
            const std::uint32_t runEnd = runEnds.Front();
            cost[i & 255] = 2 + cost[runEnd & 255];
            flag[i] = static_cast<std::uint8_t>(kRunFlag | (runEnd - i - kMinRun));
        } else {
            cost[i & 255] = plainCost;
            flag[i] = static_cast<std::uint8_t>(plainEnd - i - 1);
        }
    }

    out.resize(4 + static_cast<std::size_t>(cost[0]) + 3);
    std::uint8_t* write = out.data() + 4;
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t f = flag[i];
        *write++ = f;
        if (f & kRunFlag) {
            *write++ = data[i];
            i += (f & 0x7F) + kMinRun;
        } else {
            const std::size_t length = std::size_t{f} + 1;
            std::memcpy(write, data.data() + i, length);
            write += length;
            i += length;
        }
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    PadToWord(out);
    return out;
}

}  // namespace lumi
