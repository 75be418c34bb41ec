#include <stdexcept>

#include "lumi/compression/bios_compression.h"
#include "lumi/compression/stream_header.h"

namespace lumi {

std::vector<std::uint8_t> CompressHuffmanSmallest(std::span<const std::uint8_t> data,
                                                  int symbolBits) {
    if (symbolBits != 4 && symbolBits != 8) throw std::invalid_argument("symbol size 4 or 8");
    std::vector<std::uint8_t> bytes = CompressHuffman(data, 8);
    if (symbolBits == 8) return bytes;
    // Pixels that come in pairs (dithering, two-pixel patterns) code better
    // as whole bytes, even at 4 bpp; either stream is one the BIOS reads, its
    // header's type byte telling which.
    std::vector<std::uint8_t> nibbles = CompressHuffman(data, 4);
    return nibbles.size() <= bytes.size() ? nibbles : bytes;
}

CompressedBlock CompressBlock(std::span<const std::uint8_t> data, Compression method,
                              int symbolBits) {
    switch (method) {
        case Compression::None:
            return {Compression::None, {data.begin(), data.end()}};
        case Compression::Lz77:
            return {Compression::Lz77, CompressLz77(data)};
        case Compression::Rle:
            return {Compression::Rle, CompressRle(data)};
        case Compression::Huffman:
            return {Compression::Huffman, CompressHuffmanSmallest(data, symbolBits)};
        case Compression::Auto:
            break;
    }
    // The candidates in order of preference: a later one must be smaller.
    CompressedBlock best{Compression::None, {data.begin(), data.end()}};
    for (Compression m : {Compression::Lz77, Compression::Rle, Compression::Huffman}) {
        CompressedBlock candidate = CompressBlock(data, m, symbolBits);
        if (candidate.bytes.size() < best.bytes.size()) best = std::move(candidate);
    }
    return best;
}

std::string_view CompressionName(Compression method) {
    switch (method) {
        case Compression::None:
            return "none";
        case Compression::Lz77:
            return "lz77";
        case Compression::Rle:
            return "rle";
        case Compression::Huffman:
            return "huff";
        case Compression::Auto:
            return "auto";
    }
    return "none";
}

std::uint8_t StreamType(Compression method, int symbolBits) {
    switch (method) {
        case Compression::Lz77:
            return 0x10;
        case Compression::Rle:
            return 0x30;
        case Compression::Huffman:
            return static_cast<std::uint8_t>(0x20 + symbolBits);
        case Compression::None:
        case Compression::Auto:
            break;
    }
    return 0x00;
}

}  // namespace lumi
