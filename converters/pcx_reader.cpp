#include "pcx_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace converters {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteBlockSize = 769;
constexpr std::uint8_t kPaletteMarker = 12;
// Every read past the end of the file yields this value.
constexpr std::uint8_t kPastEnd = 255;

// Hands out the pixel stream a byte at a time from large reads.
class StreamBytes {
  public:
    explicit StreamBytes(PcxInput& input) : input_(input) {}

    std::uint8_t Next() {
        if (position_ == filled_ && !Refill()) return kPastEnd;
        return buffer_[position_++];
    }

  private:
    bool Refill() {
        if (atEnd_) return false;
        filled_ = input_.Read(buffer_, sizeof buffer_);
        position_ = 0;
        atEnd_ = filled_ == 0;
        return !atEnd_;
    }

    PcxInput& input_;
    std::uint8_t buffer_[64 * 1024];
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool atEnd_ = false;
};

std::int16_t Field16(const std::uint8_t* header, std::size_t offset) {
    return static_cast<std::int16_t>(header[offset] | (header[offset + 1] << 8));
}

void PrintSizeLines(std::ostream& console, int height, int width, int bitsPerPixel) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "height           %8i\n"
                  "width            %8i\n"
                  "bits_per_pixel   %8d\n",
                  height, width, bitsPerPixel);
    console << text << std::flush;
}

void DecodePixels(StreamBytes& stream, std::uint8_t* pixels, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        std::uint8_t b = stream.Next();
        if (b <= 192) {
            pixels[i++] = b;
            continue;
        }
        // A run longer than what is left of the image is cut at the last pixel.
        std::size_t run = std::min<std::size_t>(b - 192, count - i);
        std::memset(pixels + i, stream.Next(), run);
        i += run;
    }
}

std::uint16_t Unsigned16(const std::uint8_t* header, std::size_t offset) {
    return static_cast<std::uint16_t>(header[offset] | (header[offset + 1] << 8));
}

}  // namespace

std::vector<std::string> FindHeaderProblems(std::span<const std::uint8_t> header) {
    if (header.size() < kHeaderSize) return {"shorter than the 128-byte PCX header"};
    std::vector<std::string> problems;
    if (header[0] != 10) problems.push_back("not a PCX file (the first byte is not 10)");
    if (header[2] != 1) problems.push_back("not run-length coded (the encoding byte is not 1)");
    if (header[3] != 8 || header[65] != 1) problems.push_back("not 8 bits per pixel in one plane");
    if (Field16(header.data(), 4) != 0 || Field16(header.data(), 6) != 0)
        problems.push_back("Xmin or Ymin is not 0; the image offset is ignored");
    const int width = Field16(header.data(), 8) + 1;
    const int bytesPerLine = Unsigned16(header.data(), 66);
    if (bytesPerLine != width)
        problems.push_back("the bytes per line (" + std::to_string(bytesPerLine) +
                           ") differ from the width (" + std::to_string(width) +
                           "), so each stored line holds bytes that are read as pixels and the "
                           "rows shift");
    return problems;
}

std::size_t MemoryPcxInput::Read(std::uint8_t* into, std::size_t size) {
    std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(into, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

bool MemoryPcxInput::ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) {
    if (fromEnd > bytes_.size() || size > fromEnd) return false;
    std::memcpy(into, bytes_.data() + (bytes_.size() - fromEnd), size);
    return true;
}

PcxReadResult DecodePcxImage(PcxInput& input, ImageRecord& image, PaletteTable& palette,
                             std::ostream& console, const ReaderWarnings& warnings) {
    std::uint8_t header[kHeaderSize];
    std::size_t got = 0;
    while (got < kHeaderSize) {
        std::size_t n = input.Read(header + got, kHeaderSize - got);
        if (n == 0) break;
        got += n;
    }
    std::fill(header + got, header + kHeaderSize, kPastEnd);

    const int xmax = Field16(header, 8);
    const int ymax = Field16(header, 10);
    PrintSizeLines(console, ymax + 1, xmax + 1, static_cast<std::int8_t>(header[3]));
    if (warnings.stream) {
        for (const std::string& problem : FindHeaderProblems({header, got}))
            *warnings.stream << warnings.prefix << problem << '\n';
        *warnings.stream << std::flush;
    }

    // The sizes wrap like the 16-bit fields they come from: 32767 + 1 is -32768.
    image.width = static_cast<std::int16_t>(xmax + 1);
    image.height = static_cast<std::int16_t>(ymax + 1);
    const std::int64_t count = image.PixelCount();
    if (count < 0) return PcxReadResult::BadSize;
    image.pixels.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count)]);
    if (!image.pixels) return PcxReadResult::BadSize;

    StreamBytes stream(input);
    DecodePixels(stream, image.pixels.get(), static_cast<std::size_t>(count));

    std::uint8_t block[kPaletteBlockSize];
    if (!input.ReadFromEnd(kPaletteBlockSize, block, kPaletteBlockSize) ||
        block[0] != kPaletteMarker || input.Failed()) {
        console << "string" << std::flush;
        return input.Failed() ? PcxReadResult::ReadError : PcxReadResult::NoPalette;
    }
    for (std::size_t k = 0; k < palette.size(); ++k) {
        palette[k].red = block[1 + 3 * k];
        palette[k].green = block[2 + 3 * k];
        palette[k].blue = block[3 + 3 * k];
    }
    return PcxReadResult::Success;
}

}  // namespace converters
