#include "lumi_program.h"

#include <stdexcept>

namespace lumitest {

ProgramResult Lumi(const std::vector<std::string>& args, const std::string& dir) {
    return testsupport::RunBuiltProgram("lumi", args, dir);
}

std::string Fixture(const std::string& name) {
    return std::string(LUMI_READER_FIXTURE_DIR) + "/" + name;
}

std::string Sample(const std::string& name) {
    return std::string(LUMI_SAMPLE_DIR) + "/" + name;
}

bool ReadsPng() {
#ifdef LUMI_READS_PNG
    return true;
#else
    return false;
#endif
}

std::uint16_t Bgr15(const Rgb& c) {
    return static_cast<std::uint16_t>((c.blue >> 3) << 10 | (c.green >> 3) << 5 | (c.red >> 3));
}

namespace {

void Put16(std::string& bytes, unsigned value) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// File header, then an info header of `infoSize` bytes up to its compression
// field; the caller adds the rest of the info header.
std::string Headers(std::uint32_t infoSize, std::uint32_t paletteBytes, std::uint32_t dataBytes,
                    std::uint32_t width, std::uint32_t height, unsigned bits,
                    unsigned compression) {
    std::string b = "BM";
    const std::uint32_t offset = 14 + infoSize + paletteBytes;
    Put32(b, offset + dataBytes);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, infoSize);
    Put32(b, width);
    Put32(b, height);
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, compression);
    Put32(b, dataBytes);
    Put32(b, 2835);
    Put32(b, 2835);
    return b;
}

std::uint32_t RowBytes(std::uint32_t width, unsigned bits) {
    return (width * bits + 31) / 32 * 4;
}

void CheckCount(std::size_t got, std::uint32_t width, std::uint32_t height) {
    if (got != std::size_t{width} * height) throw std::logic_error("pixel count mismatch");
}

}  // namespace

std::string Bmp8(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& palette,
                 const std::vector<std::uint8_t>& indices) {
    CheckCount(indices.size(), width, height);
    const std::uint32_t row = RowBytes(width, 8);
    const auto colours = static_cast<std::uint32_t>(palette.size());
    std::string b = Headers(40, 4 * colours, row * height, width, height, 8, 0);
    Put32(b, colours);
    Put32(b, 0);
    for (const Rgb& c : palette) {
        b += static_cast<char>(c.blue);
        b += static_cast<char>(c.green);
        b += static_cast<char>(c.red);
        b += '\0';
    }
    for (std::uint32_t y = height; y-- > 0;) {
        for (std::uint32_t x = 0; x < width; ++x)
            b += static_cast<char>(indices[std::size_t{y} * width + x]);
        b.append(row - width, '\0');
    }
    return b;
}

std::string Bmp8Rle(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& palette,
                    const std::string& data) {
    const auto colours = static_cast<std::uint32_t>(palette.size());
    std::string b =
        Headers(40, 4 * colours, static_cast<std::uint32_t>(data.size()), width, height, 8, 1);
    Put32(b, colours);
    Put32(b, 0);
    for (const Rgb& c : palette) {
        b += static_cast<char>(c.blue);
        b += static_cast<char>(c.green);
        b += static_cast<char>(c.red);
        b += '\0';
    }
    return b + data;
}

std::string Bmp24(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& pixels) {
    CheckCount(pixels.size(), width, height);
    const std::uint32_t row = RowBytes(width, 24);
    std::string b = Headers(40, 0, row * height, width, height, 24, 0);
    Put32(b, 0);
    Put32(b, 0);
    for (std::uint32_t y = height; y-- > 0;) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgb& c = pixels[std::size_t{y} * width + x];
            b += static_cast<char>(c.blue);
            b += static_cast<char>(c.green);
            b += static_cast<char>(c.red);
        }
        b.append(row - width * 3, '\0');
    }
    return b;
}

std::string Bmp32(std::uint32_t width, std::uint32_t height, const std::vector<Rgb>& pixels) {
    CheckCount(pixels.size(), width, height);
    std::string b = Headers(108, 0, 4 * width * height, width, height, 32, 3);
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, 0x00FF0000);  // red
    Put32(b, 0x0000FF00);  // green
    Put32(b, 0x000000FF);  // blue
    Put32(b, 0xFF000000);  // alpha
    Put32(b, 0x73524742);  // 'sRGB'
    b.append(48, '\0');    // end points and gamma, unused for sRGB
    for (std::uint32_t y = height; y-- > 0;) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgb& c = pixels[std::size_t{y} * width + x];
            b += static_cast<char>(c.blue);
            b += static_cast<char>(c.green);
            b += static_cast<char>(c.red);
            b += static_cast<char>(c.alpha);
        }
    }
    return b;
}

std::string Le16(const std::vector<std::uint16_t>& values) {
    std::string bytes;
    for (std::uint16_t v : values) Put16(bytes, v);
    return bytes;
}

std::string PaddedToWords(std::string bytes) {
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    return bytes;
}

std::string Packed4(const std::vector<std::uint8_t>& indices) {
    std::string bytes;
    for (std::size_t i = 0; i < indices.size(); i += 2) {
        const unsigned right = i + 1 < indices.size() ? indices[i + 1] : 0;
        bytes += static_cast<char>(indices[i] | right << 4);
    }
    return bytes;
}

std::vector<std::uint8_t> InTileOrder(const std::vector<std::uint8_t>& indices, std::uint32_t width,
                                      std::uint32_t height, std::uint32_t frameWidth,
                                      std::uint32_t frameHeight) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t fy = 0; fy < height; fy += frameHeight)
        for (std::uint32_t fx = 0; fx < width; fx += frameWidth)
            for (std::uint32_t ty = fy; ty < fy + frameHeight; ty += 8)
                for (std::uint32_t tx = fx; tx < fx + frameWidth; tx += 8)
                    for (std::uint32_t y = ty; y < ty + 8; ++y)
                        for (std::uint32_t x = tx; x < tx + 8; ++x)
                            out.push_back(indices[std::size_t{y} * width + x]);
    return out;
}

}  // namespace lumitest
