// PNG files put together chunk by chunk, without libspng: for tests that need
// a file no encoder would write (a bad CRC, a chunk twice or of the wrong
// length, a length field that lies) as well as plain ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pngchunks {

inline std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

inline std::string Be32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

inline const std::string kSignature = "\x89PNG\r\n\x1A\n";

// One chunk: its length, type, data and the CRC over type and data.
inline std::string Chunk(std::string_view type, std::string_view data) {
    std::string typed = std::string(type) + std::string(data);
    return Be32(static_cast<std::uint32_t>(data.size())) + typed + Be32(Crc32(typed));
}

// The header chunk; colour types: 0 grey, 2 RGB, 3 palette, 4 grey and alpha,
// 6 RGBA.
inline std::string Ihdr(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType,
                        bool interlaced = false) {
    std::string data = Be32(width) + Be32(height);
    data += static_cast<char>(bitDepth);
    data += static_cast<char>(colourType);
    data += '\0';  // deflate
    data += '\0';  // adaptive filtering
    data += static_cast<char>(interlaced ? 1 : 0);
    return Chunk("IHDR", data);
}

// The rows (each `rowBytes` long, packed as the PNG stores them) as one IDAT
// chunk: filter type 0 on every row, in a zlib stream of stored blocks.
inline std::string Idat(std::string_view rows, std::size_t rowBytes) {
    std::string raw;
    for (std::size_t at = 0; at < rows.size(); at += rowBytes) {
        raw += '\0';
        raw.append(rows.substr(at, rowBytes));
    }
    std::string z = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    z += Be32(b << 16 | a);
    return Chunk("IDAT", z);
}

inline std::string Iend() {
    return Chunk("IEND", "");
}

// A palette chunk of "RGBRGB..." bytes.
inline std::string Plte(std::string_view rgb) {
    return Chunk("PLTE", rgb);
}

// A whole file: the signature, the header, `middle` (the chunks between the
// header and the image data), the image data and the end chunk.
inline std::string File(const std::string& ihdr, const std::string& middle,
                        const std::string& idat) {
    return kSignature + ihdr + middle + idat + Iend();
}

}  // namespace pngchunks
