// Decoders for the GBA BIOS's compressed streams, written from the formats'
// descriptions and sharing nothing with the encoders, so that a test of an
// encoder checks it against the format rather than against itself. Each
// throws std::runtime_error on a stream the BIOS would misread.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace lumi::testing {

struct Header {
    std::uint8_t type;
    std::size_t size;
};

inline Header ReadHeader(std::span<const std::uint8_t> s) {
    if (s.size() < 4) throw std::runtime_error("no header");
    if (s.size() % 4 != 0) throw std::runtime_error("stream not padded to a word");
    return {s[0], std::size_t{s[1]} | std::size_t{s[2]} << 8 | std::size_t{s[3]} << 16};
}

inline std::uint8_t At(std::span<const std::uint8_t> s, std::size_t i) {
    if (i >= s.size()) throw std::runtime_error("stream ends early");
    return s[i];
}

// `vramSafe`: refuse references to the byte just before (distance 1).
// `used`: where to store how many bytes the header and items take.
inline std::vector<std::uint8_t> DecodeLz77(std::span<const std::uint8_t> s, bool vramSafe = true,
                                            std::size_t* used = nullptr) {
    const Header h = ReadHeader(s);
    if (h.type != 0x10) throw std::runtime_error("not LZ77");
    std::vector<std::uint8_t> out;
    std::size_t in = 4;
    while (out.size() < h.size) {
        const std::uint8_t flags = At(s, in++);
        for (int bit = 7; bit >= 0 && out.size() < h.size; --bit) {
            if (!(flags >> bit & 1)) {
                out.push_back(At(s, in++));
                continue;
            }
            const std::uint8_t b0 = At(s, in++), b1 = At(s, in++);
            const std::size_t length = (b0 >> 4) + 3;
            const std::size_t distance = ((b0 & 15) << 8 | b1) + 1;
            if (vramSafe && distance == 1) throw std::runtime_error("distance 1");
            if (distance > out.size()) throw std::runtime_error("reference before the start");
            if (out.size() + length > h.size) throw std::runtime_error("reference past the end");
            for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        }
    }
    if (used) *used = in;
    for (std::size_t k = in; k < s.size(); ++k)
        if (s[k] != 0) throw std::runtime_error("padding not zero");
    if (s.size() - in >= 4) throw std::runtime_error("more than the padding after the data");
    return out;
}

inline std::vector<std::uint8_t> DecodeRle(std::span<const std::uint8_t> s,
                                           std::size_t* used = nullptr) {
    const Header h = ReadHeader(s);
    if (h.type != 0x30) throw std::runtime_error("not RLE");
    std::vector<std::uint8_t> out;
    std::size_t in = 4;
    while (out.size() < h.size) {
        const std::uint8_t flag = At(s, in++);
        if (flag & 0x80) {
            const std::size_t length = (flag & 0x7F) + 3u;
            const std::uint8_t value = At(s, in++);
            if (out.size() + length > h.size) throw std::runtime_error("run past the end");
            out.insert(out.end(), length, value);
        } else {
            const std::size_t length = (flag & 0x7F) + 1u;
            if (out.size() + length > h.size) throw std::runtime_error("block past the end");
            for (std::size_t k = 0; k < length; ++k) out.push_back(At(s, in++));
        }
    }
    if (used) *used = in;
    if (s.size() - in >= 4) throw std::runtime_error("more than the padding after the data");
    return out;
}

inline std::vector<std::uint8_t> DecodeHuffman(std::span<const std::uint8_t> s) {
    const Header h = ReadHeader(s);
    if (h.type != 0x24 && h.type != 0x28) throw std::runtime_error("not Huffman");
    const int bits = h.type & 15;
    const std::size_t treeSizeByte = 4;
    const std::size_t streamAt = treeSizeByte + (std::size_t{At(s, treeSizeByte)} + 1) * 2;
    if (streamAt % 4 != 0) throw std::runtime_error("bit stream not word-aligned");
    std::vector<std::uint8_t> symbols;
    const std::size_t wanted = h.size * 8 / static_cast<std::size_t>(bits);
    std::size_t word = streamAt;
    std::uint32_t current = 0;
    int left = 0;
    auto nextBit = [&]() {
        if (left == 0) {
            if (word + 4 > s.size()) throw std::runtime_error("bit stream ends early");
            current = std::uint32_t{s[word]} | std::uint32_t{s[word + 1]} << 8 |
                      std::uint32_t{s[word + 2]} << 16 | std::uint32_t{s[word + 3]} << 24;
            word += 4;
            left = 32;
        }
        --left;
        return (current >> left) & 1;
    };
    while (symbols.size() < wanted) {
        std::size_t node = treeSizeByte + 1;  // the root
        for (;;) {
            const std::uint8_t value = At(s, node);
            const std::size_t pair = (node & ~std::size_t{1}) + (value & 0x3F) * 2u + 2;
            if (pair + 1 >= streamAt) throw std::runtime_error("child outside the tree table");
            const unsigned side = nextBit();
            const std::size_t child = pair + side;
            const bool isData = side == 0 ? (value & 0x80) : (value & 0x40);
            if (isData) {
                const std::uint8_t symbol = s[child];
                if (symbol >> bits) throw std::runtime_error("symbol wider than its size");
                symbols.push_back(symbol);
                break;
            }
            node = child;
        }
    }
    std::vector<std::uint8_t> out;
    if (bits == 8) return symbols;
    for (std::size_t k = 0; k + 1 < symbols.size(); k += 2)
        out.push_back(static_cast<std::uint8_t>(symbols[k] | symbols[k + 1] << 4));
    return out;
}

}  // namespace lumi::testing
