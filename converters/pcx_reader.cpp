/*
 * Decodes in one pass: DecodePcxImage reads the 128 header bytes, refuses other formats, expands
 * the runs through StreamBytes, closes up padded lines and last fetches the palette by its
 * distance from the end of the file. Missing bytes read as 255 in both header and stream, so a
 * truncated file still decodes, and the palette step decides whether it is usable. The header
 * checks get just the bytes that were present, never the filler. Problems that don't stop decoding
 * are collected in the report beside the result.
 */
#include "pcx_reader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "graphics/pcx_runs.h"

namespace converters {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kPaletteBlockSize = 769;
constexpr std::uint8_t kPaletteMarker = 12;
// Every read past the end of the file yields this value.
constexpr std::uint8_t kPastEnd = 255;

constexpr std::size_t kBitsPerPixelAt = 3;
constexpr std::size_t kPlanesAt = 65;
constexpr std::size_t kBytesPerLineAt = 66;

// Hands out the pixel stream a byte at a time from large reads, and tells
// afterwards how far into the file the stream went.
class StreamBytes {
  public:
    explicit StreamBytes(PcxInput& input) : input_(input) {}

    std::uint8_t Next() {
        // At the end of the input the decoder still gets a byte for each call, so it can finish
        // its pixels; the flag records that some were made up.
        if (position_ == filled_ && !Refill()) {
            ranPastEnd_ = true;
            return kPastEnd;
        }
        return buffer_[position_++];
    }

    // The bytes of the file that the stream took.
    std::uint64_t Taken() const { return taken_ + position_; }
    bool RanPastEnd() const { return ranPastEnd_; }

    // How many bytes follow what the stream took, counted up to `limit`.
    std::size_t CountRest(std::size_t limit) {
        // Starts with what is buffered and then reads the input onward, discarding the bytes. Call
        // it only after decoding, since a later Next would miss them.
        std::size_t rest = filled_ - position_;
        while (rest < limit && !atEnd_) {
            std::uint8_t scratch[kPaletteBlockSize];
            const std::size_t n = input_.Read(scratch, std::min(sizeof scratch, limit - rest));
            atEnd_ = n == 0;
            rest += n;
        }
        return std::min(rest, limit);
    }

  private:
    bool Refill() {
        if (atEnd_) return false;
        // Counts the old fill before it is replaced. At the end both filled_ and position_ become
        // 0, so Taken still gives the full total.
        taken_ += filled_;
        filled_ = input_.Read(buffer_, sizeof buffer_);
        position_ = 0;
        atEnd_ = filled_ == 0;
        return !atEnd_;
    }

    PcxInput& input_;
    std::uint8_t buffer_[64 * 1024];
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t taken_ = 0;  // the bytes of earlier fills
    bool atEnd_ = false;
    bool ranPastEnd_ = false;
};

std::int16_t Field16(const std::uint8_t* header, std::size_t offset) {
    // Sign comes from the top bit: FF FF gives -1.
    return static_cast<std::int16_t>(header[offset] | (header[offset + 1] << 8));
}

std::uint16_t Unsigned16(const std::uint8_t* header, std::size_t offset) {
    return static_cast<std::uint16_t>(header[offset] | (header[offset + 1] << 8));
}

std::uint32_t Unsigned32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // The top byte is widened to unsigned before its shift, because 128 or more shifted by 24 does
    // not fit a signed int.
    return static_cast<std::uint32_t>(bytes[offset] | (bytes[offset + 1] << 8) |
                                      (bytes[offset + 2] << 16)) |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

bool HoldsAt(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view magic) {
    // The length test comes first, so a header cut short is simply no match.
    return bytes.size() >= offset + magic.size() &&
           std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

// "BM" alone is common at the start of any file, so a BMP is known by the
// size of its info header too, one of those the format has had.
bool IsBmp(std::span<const std::uint8_t> header) {
    // The size field takes bytes 14 to 17, hence at least 18 bytes.
    if (!HoldsAt(header, 0, "BM") || header.size() < 18) return false;
    const std::uint32_t infoSize = Unsigned32(header, 14);
    for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (infoSize == known) return true;
    return false;
}

std::string Counted(unsigned count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// The PCX layouts other than one byte per pixel that lumi reads.
bool LumiReadsPcx(unsigned bits, unsigned planes) {
    return (planes == 1 && (bits == 1 || bits == 4 || bits == 8)) || (bits == 1 && planes == 4) ||
           (bits == 8 && planes == 3);
}

}  // namespace

std::string RecogniseOtherImage(std::span<const std::uint8_t> header) {
    constexpr std::string_view kLumiConverts = "; lumi converts it";
    if (HoldsAt(header, 0, "\x89PNG\r\n\x1a\n")) return "a PNG image" + std::string(kLumiConverts);
    if (IsBmp(header)) return "a BMP image" + std::string(kLumiConverts);
    if (HoldsAt(header, 0, "GIF87a") || HoldsAt(header, 0, "GIF89a")) return "a GIF image";
    if (HoldsAt(header, 0, "\xFF\xD8\xFF")) return "a JPEG image";
    // The explicit length keeps the zero byte, at which a string_view made from a plain literal
    // would stop.
    if (HoldsAt(header, 0, std::string_view("II*\0", 4)) ||
        HoldsAt(header, 0, std::string_view("MM\0*", 4)))
        return "a TIFF image";
    if (HoldsAt(header, 0, "RIFF") && HoldsAt(header, 8, "WEBP")) return "a WebP image";
    if (HoldsAt(header, 0, "qoif")) return "a QOI image";

    // A PCX file whose pixels are not one byte each. Only the fields the file
    // holds count: a header cut short is no evidence of another layout.
    if (header.empty() || header[0] != 10) return "";
    const bool bitsKnown = header.size() > kBitsPerPixelAt;
    const bool planesKnown = header.size() > kPlanesAt;
    // A missing field gets the value that the converters accept, so it can't cause a refusal.
    const unsigned bits = bitsKnown ? header[kBitsPerPixelAt] : 8;
    const unsigned planes = planesKnown ? header[kPlanesAt] : 1;
    // A plane count of 0 is let through here and reported by FindHeaderProblems instead.
    if (bits == 8 && planes <= 1) return "";
    std::string what = Counted(bits, "bit", "bits") + " per pixel";
    if (planesKnown) what += " in " + Counted(planes, "plane", "planes");
    if (planesKnown && LumiReadsPcx(bits, planes)) what += kLumiConverts;
    return what;
}

bool HasLinePadding(std::span<const std::uint8_t> header) {
    if (header.size() < kHeaderSize) return false;
    const int width = Field16(header.data(), 8) + 1;
    // Xmax 32 gives width 33, and 34 bytes per line then mean one padding byte.
    return width > 0 && width % 2 != 0 && Unsigned16(header.data(), kBytesPerLineAt) == width + 1;
}

std::vector<std::string> FindHeaderProblems(std::span<const std::uint8_t> header) {
    if (header.size() < kHeaderSize) return {"shorter than the 128-byte PCX header"};
    std::vector<std::string> problems;
    if (header[0] != 10) problems.push_back("not a PCX file (the first byte is not 10)");
    if (header[2] != 1) problems.push_back("not run-length coded (the encoding byte is not 1)");
    if (header[kBitsPerPixelAt] != 8 || header[kPlanesAt] != 1)
        problems.push_back("not 8 bits per pixel in one plane");
    if (Field16(header.data(), 4) != 0 || Field16(header.data(), 6) != 0)
        problems.push_back("Xmin or Ymin is not 0; the image offset is ignored");
    const int width = Field16(header.data(), 8) + 1;
    // Read unsigned, unlike the sizes, so a count above 32767 stays positive.
    const int bytesPerLine = Unsigned16(header.data(), kBytesPerLineAt);
    // Padding of one byte is left out because DecodePcxImage removes it. Otherwise width 10 with
    // 12 bytes per line puts 2 extra bytes into the pixels for each line.
    if (bytesPerLine != width && !HasLinePadding(header))
        problems.push_back("the bytes per line (" + std::to_string(bytesPerLine) +
                           ") differ from the width (" + std::to_string(width) +
                           "), so each stored line holds bytes that are read as pixels and the "
                           "rows shift");
    return problems;
}

std::size_t MemoryPcxInput::Read(std::uint8_t* into, std::size_t size) {
    // position_ never passes the size, so the subtraction can't wrap; at the end n is 0.
    std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(into, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

bool MemoryPcxInput::ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) {
    // The second test keeps the copy from running beyond the last byte. position_ is left alone,
    // so sequential reading is not disturbed.
    if (fromEnd > bytes_.size() || size > fromEnd) return false;
    std::memcpy(into, bytes_.data() + (bytes_.size() - fromEnd), size);
    return true;
}

PcxReadReport DecodePcxImage(PcxInput& input, ImageRecord& image, PaletteTable& palette) {
    std::uint8_t header[kHeaderSize];
    std::size_t got = 0;
    while (got < kHeaderSize) {
        std::size_t n = input.Read(header + got, kHeaderSize - got);
        if (n == 0) break;
        got += n;
    }
    // Size fields that are missing become -1, so a file cut before them reports 0 x 0.
    std::fill(header + got, header + kHeaderSize, kPastEnd);
    const std::span<const std::uint8_t> present(header, got);

    PcxReadReport report;
    const int xmax = Field16(header, 8);
    const int ymax = Field16(header, 10);
    // Filled in before any refusal, so the report has its size numbers whatever the result.
    report.shownHeight = ymax + 1;
    report.shownWidth = xmax + 1;
    report.bitsPerPixel = static_cast<std::int8_t>(header[kBitsPerPixelAt]);

    report.whatItIs = RecogniseOtherImage(present);
    if (!report.whatItIs.empty()) {
        report.result = PcxReadResult::NotPcx256;
        return report;
    }
    report.headerProblems = FindHeaderProblems(present);

    // The sizes wrap like the 16-bit fields they come from: 32767 + 1 is -32768.
    image.width = static_cast<std::int16_t>(xmax + 1);
    image.height = static_cast<std::int16_t>(ymax + 1);
    const std::int64_t count = image.PixelCount();
    // Happens when exactly one of the sizes is negative; it must be caught before the product
    // becomes an allocation size.
    if (count < 0) {
        report.result = PcxReadResult::NegativeSize;
        return report;
    }
    // A padded stream is decoded whole, padding included, and then closed up.
    const bool padded = HasLinePadding(present) && count > 0;
    // The buffer is sized for the stream, not the image: 33 x 10 padded pixels take 340 bytes, of
    // which the first 330 are the image after closing up.
    const std::int64_t lineLength = padded ? image.width + 1 : image.width;
    const std::int64_t streamLength = lineLength * image.height;
    // With nothrow, a failed allocation becomes NoMemory in the report instead of an exception. A
    // size of zero still gives a non-null pointer, so an empty image goes on to the palette.
    image.pixels.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(streamLength)]);
    if (!image.pixels) {
        report.result = PcxReadResult::NoMemory;
        return report;
    }

    // Sequential reading continues where the header loop stopped, so the stream starts at byte 128
    // of a full file.
    StreamBytes stream(input);
    std::uint8_t* pixels = image.pixels.get();
    graphics::DecodePcxRuns([&stream] { return stream.Next(); }, pixels,
                            static_cast<std::size_t>(streamLength));
    if (padded) {
        // Rows move towards the start, top row first, so none is overwritten before it has moved;
        // row 0 is already in place. At width 33, row 2 goes from 68 to 66. Source and target can
        // overlap, which is why memmove is used.
        for (std::int64_t y = 1; y < image.height; ++y)
            std::memmove(pixels + y * image.width, pixels + y * lineLength,
                         static_cast<std::size_t>(image.width));
    }
    if (count > 0) {
        const std::uint64_t taken = got + stream.Taken();
        const std::size_t rest = stream.RanPastEnd() ? 0 : stream.CountRest(kPaletteBlockSize);
        // Fewer than 769 bytes left means the stream entered the palette block: in a 2000-byte
        // file that block starts at 1231, and a stream ending at 1300 leaves 700. Files shorter
        // than the block are not judged.
        if (rest < kPaletteBlockSize && taken + rest >= kPaletteBlockSize)
            report.streamEnd = stream.RanPastEnd() ? StreamEnd::PastFileEnd : StreamEnd::InPalette;
    }

    std::uint8_t block[kPaletteBlockSize];
    // The order matters: block is examined only after a successful read. Failed() is asked as well
    // because an earlier read error looks like the end of the file to the stream.
    if (!input.ReadFromEnd(kPaletteBlockSize, block, kPaletteBlockSize) ||
        block[0] != kPaletteMarker || input.Failed()) {
        report.result = input.Failed() ? PcxReadResult::ReadError : PcxReadResult::NoPalette;
        return report;
    }
    for (std::size_t k = 0; k < palette.size(); ++k) {
        // Triples follow the marker byte, so entry 255 takes bytes 766 to 768, the last of the
        // block.
        palette[k].red = block[1 + 3 * k];
        palette[k].green = block[2 + 3 * k];
        palette[k].blue = block[3 + 3 * k];
    }
    return report;
}

}  // namespace converters
