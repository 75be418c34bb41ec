// Huffman coding for the BIOS. After the header: one byte giving the tree
// table's size, the table (the root node, then pairs of child nodes), and the
// bit stream in 32-bit little-endian words, each read from its top bit.
//
// A node that has children holds, in its low six bits, how many pairs after
// its own pair its children's pair lies, less one; its top two bits tell
// whether child 0 and child 1 are symbols. With 6 bits a parent reaches at
// most 64 pairs ahead, which a breadth-first table breaks for wide trees. The
// pairs are therefore handed out in an order that goes depth first while that
// is safe and takes the parent whose reach ends soonest when it is not:
// before each depth-first choice the remaining waiting nodes must still fit
// by their deadlines taken in order.
#include <algorithm>
#include <array>
#include <queue>
#include <stdexcept>

#include "lumi/compression/bios_compression.h"
#include "lumi/compression/stream_header.h"

namespace lumi {

namespace {

constexpr int kNoChild = -1;
constexpr std::size_t kReach = 64;

struct Node {
    std::uint64_t weight = 0;
    int symbol = -1;  // a leaf's symbol; -1 for a node with children
    int child[2] = {kNoChild, kNoChild};
    bool IsLeaf() const { return symbol >= 0; }
};

// Builds the tree; ties between equal weights go to the node made first, so
// the result depends on the data alone. The root is the last node.
std::vector<Node> BuildTree(const std::vector<std::uint64_t>& counts) {
    std::vector<Node> nodes;
    for (std::size_t s = 0; s < counts.size(); ++s)
        if (counts[s] > 0) nodes.push_back({counts[s], static_cast<int>(s), {kNoChild, kNoChild}});
    // The BIOS tree always branches at the root: a lone symbol gets a twin.
    if (nodes.empty()) nodes.push_back({0, 0, {kNoChild, kNoChild}});
    if (nodes.size() == 1) nodes.push_back(nodes[0]);

    using Entry = std::pair<std::uint64_t, int>;  // weight, node index
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    for (std::size_t k = 0; k < nodes.size(); ++k)
        queue.push({nodes[k].weight, static_cast<int>(k)});
    while (queue.size() > 1) {
        const Entry a = queue.top();
        queue.pop();
        const Entry b = queue.top();
        queue.pop();
        nodes.push_back({a.first + b.first, -1, {a.second, b.second}});
        queue.push({nodes.back().weight, static_cast<int>(nodes.size() - 1)});
    }
    return nodes;
}

// pairOf[n]: the index of the pair holding node n's children, for every node
// with children; the root's children are pair 0.
std::vector<int> OrderPairs(const std::vector<Node>& nodes, int root, bool depthFirst) {
    std::vector<int> pairOf(nodes.size(), -1);
    std::vector<int> parentPair(nodes.size(), -1);
    std::vector<int> waiting;  // nodes with children whose pair is not yet given, oldest first
    auto addChildrenOf = [&](int n) {
        for (int side = 1; side >= 0; --side) {
            const int c = nodes[static_cast<std::size_t>(n)].child[side];
            if (!nodes[static_cast<std::size_t>(c)].IsLeaf()) {
                parentPair[static_cast<std::size_t>(c)] = pairOf[static_cast<std::size_t>(n)];
                waiting.push_back(c);
            }
        }
    };
    pairOf[static_cast<std::size_t>(root)] = 0;
    addChildrenOf(root);
    auto deadline = [&](int n) {
        return static_cast<std::size_t>(parentPair[static_cast<std::size_t>(n)]) + kReach;
    };
    for (std::size_t t = 1; !waiting.empty(); ++t) {
        std::size_t pick = 0;  // oldest
        std::size_t earliest = 0;
        for (std::size_t k = 1; k < waiting.size(); ++k)
            if (deadline(waiting[k]) < deadline(waiting[earliest])) earliest = k;
        pick = earliest;
        if (depthFirst) {
            // Taking the newest is safe when the others still fit in order.
            std::vector<std::size_t> rest;
            for (std::size_t k = 0; k + 1 < waiting.size(); ++k)
                rest.push_back(deadline(waiting[k]));
            std::sort(rest.begin(), rest.end());
            bool fits = true;
            for (std::size_t j = 0; j < rest.size() && fits; ++j) fits = rest[j] >= t + 1 + j;
            if (fits && deadline(waiting.back()) >= t) pick = waiting.size() - 1;
        }
        const int n = waiting[pick];
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(pick));
        pairOf[static_cast<std::size_t>(n)] = static_cast<int>(t);
        addChildrenOf(n);
    }
    return pairOf;
}

bool WithinReach(const std::vector<Node>& nodes, const std::vector<int>& pairOf, int root) {
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        if (nodes[n].IsLeaf() || pairOf[n] < 0) continue;
        for (int c : nodes[n].child) {
            if (nodes[static_cast<std::size_t>(c)].IsLeaf()) continue;
            const int gap = pairOf[static_cast<std::size_t>(c)] - pairOf[n];
            if (gap < 1 || gap > static_cast<int>(kReach)) return false;
        }
    }
    return pairOf[static_cast<std::size_t>(root)] == 0;
}

std::uint8_t NodeByte(const std::vector<Node>& nodes, const std::vector<int>& pairOf, int n,
                      int ownPair) {
    const Node& node = nodes[static_cast<std::size_t>(n)];
    if (node.IsLeaf()) return static_cast<std::uint8_t>(node.symbol);
    const int offset = pairOf[static_cast<std::size_t>(n)] - ownPair - 1;
    std::uint8_t byte = static_cast<std::uint8_t>(offset);
    if (nodes[static_cast<std::size_t>(node.child[0])].IsLeaf()) byte |= 0x80;
    if (nodes[static_cast<std::size_t>(node.child[1])].IsLeaf()) byte |= 0x40;
    return byte;
}

void AssignCodes(const std::vector<Node>& nodes, int n, std::uint64_t code, int length,
                 std::vector<std::pair<std::uint64_t, int>>& codes) {
    const Node& node = nodes[static_cast<std::size_t>(n)];
    if (node.IsLeaf()) {
        // A twin leaf keeps the first code given to its symbol.
        auto& slot = codes[static_cast<std::size_t>(node.symbol)];
        if (slot.second == 0) slot = {code, length};
        return;
    }
    AssignCodes(nodes, node.child[0], code << 1, length + 1, codes);
    AssignCodes(nodes, node.child[1], code << 1 | 1, length + 1, codes);
}

class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    // Appends the low `length` bits of `code`, its top bit first, as many
    // at a time as the word has room for.
    void Put(std::uint64_t code, int length) {
        while (length > 0) {
            const int take = std::min(length, 32 - filled_);
            const auto bits = static_cast<std::uint32_t>((code >> (length - take)) &
                                                         ((std::uint64_t{1} << take) - 1));
            word_ = take == 32 ? bits : word_ << take | bits;
            filled_ += take;
            length -= take;
            if (filled_ == 32) Flush();
        }
    }
    void Finish() {
        if (filled_ == 0) return;
        word_ <<= 32 - filled_;
        Flush();
    }

  private:
    void Flush() {
        for (int k = 0; k < 4; ++k) out_.push_back(static_cast<std::uint8_t>(word_ >> (8 * k)));
        word_ = 0;
        filled_ = 0;
    }
    std::vector<std::uint8_t>& out_;
    std::uint32_t word_ = 0;
    int filled_ = 0;
};

}  // namespace

std::vector<std::uint8_t> CompressHuffman(std::span<const std::uint8_t> data, int symbolBits) {
    if (symbolBits != 4 && symbolBits != 8) throw std::invalid_argument("symbol size 4 or 8");
    std::vector<std::uint8_t> out =
        StreamHeader(StreamType(Compression::Huffman, symbolBits), data.size());
    std::vector<std::uint64_t> counts(std::size_t{1} << symbolBits, 0);
    for (std::uint8_t byte : data) {
        if (symbolBits == 8) {
            ++counts[byte];
        } else {
            ++counts[byte & 15];
            ++counts[byte >> 4];
        }
    }
    const std::vector<Node> nodes = BuildTree(counts);
    const int root = static_cast<int>(nodes.size() - 1);
    std::vector<int> pairOf = OrderPairs(nodes, root, true);
    if (!WithinReach(nodes, pairOf, root)) pairOf = OrderPairs(nodes, root, false);
    if (!WithinReach(nodes, pairOf, root))
        throw std::logic_error("no Huffman tree layout within the BIOS's reach");

    std::size_t pairs = 0;
    for (std::size_t n = 0; n < nodes.size(); ++n)
        if (!nodes[n].IsLeaf()) ++pairs;
    // The size byte, the root and the pairs, padded so the bit stream starts on a word.
    const std::size_t tableBytes = (2 + 2 * pairs + 3) / 4 * 4;
    const std::size_t tableAt = out.size();
    out.reserve(tableAt + tableBytes + data.size() * symbolBits / 8 + 8);
    out.resize(tableAt + tableBytes, 0);
    out[tableAt] = static_cast<std::uint8_t>(tableBytes / 2 - 1);
    out[tableAt + 1] = NodeByte(nodes, pairOf, root, -1);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        if (nodes[n].IsLeaf()) continue;
        const std::size_t at = tableAt + 2 + 2 * static_cast<std::size_t>(pairOf[n]);
        for (int side = 0; side < 2; ++side)
            out[at + static_cast<std::size_t>(side)] =
                NodeByte(nodes, pairOf, nodes[n].child[side], pairOf[n]);
    }

    std::vector<std::pair<std::uint64_t, int>> codes(counts.size(), {0, 0});
    AssignCodes(nodes, root, 0, 0, codes);
    // The bits of each byte value at once: with 4-bit symbols, the low
    // nibble's code and then the high one's (a 16-symbol tree is at most 15
    // deep, so both fit in 30 bits).
    std::array<std::pair<std::uint64_t, int>, 256> byteCodes{};
    for (std::size_t b = 0; b < 256; ++b) {
        if (symbolBits == 8) {
            byteCodes[b] = codes[b];
        } else {
            const auto& low = codes[b & 15];
            const auto& high = codes[b >> 4];
            byteCodes[b] = {low.first << high.second | high.first, low.second + high.second};
        }
    }
    BitWriter bits(out);
    for (std::uint8_t byte : data) bits.Put(byteCodes[byte].first, byteCodes[byte].second);
    bits.Finish();
    PadToWord(out);
    return out;
}

}  // namespace lumi
