// A small PCX writer for making test fixtures and the bundled sample: 8 bits
// per pixel, one plane, run-length coded, 256-colour palette block at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pcxtools {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;         // width x height palette indices
    std::array<std::uint8_t, 768> palette{};  // red, green, blue for colours 0-255
};

// The 128-byte file header with the given size fields; the bytes per line are
// the width Xmax + 1 unless given.
inline std::string PcxHeader(std::int16_t xmax, std::int16_t ymax, std::int8_t bitsPerPixel = 8,
                             int bytesPerLine = -1) {
    if (bytesPerLine < 0) bytesPerLine = static_cast<std::uint16_t>(xmax + 1);
    std::string h(128, '\0');
    h[0] = 10;  // manufacturer
    h[1] = 5;   // version
    h[2] = 1;   // run-length coding
    h[3] = static_cast<char>(bitsPerPixel);
    h[8] = static_cast<char>(xmax & 0xFF);
    h[9] = static_cast<char>((xmax >> 8) & 0xFF);
    h[10] = static_cast<char>(ymax & 0xFF);
    h[11] = static_cast<char>((ymax >> 8) & 0xFF);
    h[65] = 1;  // planes
    h[66] = static_cast<char>(bytesPerLine & 0xFF);
    h[67] = static_cast<char>((bytesPerLine >> 8) & 0xFF);
    h[68] = 1;  // colour palette
    return h;
}

// Run-length codes a byte stream: runs of up to 63 equal bytes, and single
// bytes that would look like a run count (193 and up) stored as a run of one.
inline std::string RleEncode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t run = 1;
        while (i + run < bytes.size() && run < 63 && bytes[i + run] == bytes[i]) ++run;
        if (run > 1 || bytes[i] > 192) out += static_cast<char>(192 + run);
        out += static_cast<char>(bytes[i]);
        i += run;
    }
    return out;
}

inline std::string PaletteBlock(const std::array<std::uint8_t, 768>& palette) {
    std::string block(1, '\x0C');
    block.append(reinterpret_cast<const char*>(palette.data()), palette.size());
    return block;
}

inline std::string EncodePcx(const Picture& picture) {
    return PcxHeader(static_cast<std::int16_t>(picture.width - 1),
                     static_cast<std::int16_t>(picture.height - 1), 8,
                     static_cast<std::uint16_t>(picture.width)) +
           RleEncode(picture.pixels) + PaletteBlock(picture.palette);
}

}  // namespace pcxtools
