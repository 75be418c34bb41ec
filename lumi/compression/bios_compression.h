// The compressed formats that the GBA BIOS decompresses (its LZ77UnComp,
// RLUnComp and HuffUnComp routines). Every stream starts with the 4-byte
// header (type in the low byte, the decompressed size in the upper 24 bits)
// and is padded with zero bytes to a multiple of 4, so that a block placed
// after it stays word-aligned.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lumi {

enum class Compression { None, Lz77, Rle, Huffman, Auto };

// The largest input the 24-bit size field can describe.
inline constexpr std::size_t kMaxCompressedInput = (1u << 24) - 1;

// LZ77, type 0x10. No reference copies from the byte just before its
// destination (distances start at 2), so the BIOS's VRAM variant, which
// writes 16 bits at a time, decodes the stream too. Matches come from an
// optimal parse: no stream of the format for this input is shorter.
std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data);

// Run-length coding, type 0x30; the shortest stream of the format.
std::vector<std::uint8_t> CompressRle(std::span<const std::uint8_t> data);

// Huffman coding, type 0x24 (4-bit symbols, the low nibble of each byte
// first) or 0x28 (8-bit symbols), with the tree laid out so that every child
// pair lies within the 6-bit offset of its parent.
std::vector<std::uint8_t> CompressHuffman(std::span<const std::uint8_t> data, int symbolBits);

// The smaller Huffman stream that `symbolBits` allows: for 8, the 8-bit one;
// for 4 (4 bpp image data), the smaller of the 4-bit and the 8-bit stream,
// ties to the 4-bit one. The type byte in the header tells which it is.
std::vector<std::uint8_t> CompressHuffmanSmallest(std::span<const std::uint8_t> data,
                                                  int symbolBits);

// The block as stored for `method`; for Auto the smallest of none, LZ77, RLE
// and Huffman (ties to the earlier). `symbolBits` is the smallest symbol size
// Huffman may use (4 for 4 bpp image data, 8 otherwise); Huffman, and Huffman
// within Auto, is CompressHuffmanSmallest. Throws ConversionError for an
// input the size field cannot hold.
struct CompressedBlock {
    Compression method = Compression::None;
    std::vector<std::uint8_t> bytes;
};
CompressedBlock CompressBlock(std::span<const std::uint8_t> data, Compression method,
                              int symbolBits);

std::string_view CompressionName(Compression method);

// The type byte that starts a stream of `method`: 0x10 LZ77, 0x30 run-length,
// 0x24 or 0x28 Huffman (4- or 8-bit symbols); 0x00 for data stored as it is
// (None, and Auto, which names no stream of its own).
std::uint8_t StreamType(Compression method, int symbolBits);

}  // namespace lumi
