/*
 * Builds the header text from the image sizes, the pixel words and the palette, and passes it to a
 * ByteSink. Both array bodies go through WriteWordRows, which takes low-byte-first pairs, so the
 * palette colours are split into such pairs before they are printed. All text collects in one
 * HeaderText local to WriteImageHeader, and the sink has the complete header only once that object
 * is destroyed. The overload that takes a buffer wraps it in a WordsInOrder and calls the other.
 */
#include "header_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "graphics/bgr15.h"
#include "graphics/classic_header.h"

namespace converters {

namespace {

using namespace graphics::classic_header;

constexpr std::string_view kRowBreak = "\r\n                   ";
constexpr std::size_t kEntriesPerRow = 10;
constexpr std::size_t kEntryLength = 8;  // " 0xABCD,"

// Collects the header text and hands it to the sink in large blocks, so a
// header of many megabytes costs a few dozen writes.
class HeaderText {
  public:
    explicit HeaderText(ByteSink& out) : out_(out), buffer_(new char[kCapacity]) {}
    // Sends the tail still in the buffer; the sink must therefore outlive this object.
    ~HeaderText() { Flush(); }

    void Append(std::string_view text) {
        if (used_ + text.size() > kCapacity) Flush();
        // Such a text has just forced a flush, so the buffer is empty and writing straight to the
        // sink keeps the order.
        if (text.size() > kCapacity) {
            out_.Write(text.data(), text.size());
            return;
        }
        std::memcpy(buffer_.get() + used_, text.data(), text.size());
        used_ += text.size();
    }

    // Room for at least `size` bytes, written in place and then Commit()ed.
    char* Reserve(std::size_t size) {
        // `size` must not exceed kCapacity, as a flush makes no more room than that. The pointer
        // holds only until the next Append, Reserve or Flush, and the bytes don't count until
        // Commit.
        if (used_ + size > kCapacity) Flush();
        return buffer_.get() + used_;
    }
    void Commit(std::size_t size) { used_ += size; }

    void Flush() {
        if (used_ > 0) out_.Write(buffer_.get(), used_);
        used_ = 0;
    }

  private:
    static constexpr std::size_t kCapacity = 256 * 1024;
    ByteSink& out_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// " 0x" + four upper-case hex digits + ","; two digits at a time from a table.
class EntryFormatter {
  public:
    EntryFormatter() {
        const char* digits = "0123456789ABCDEF";
        // Byte v has its two digits at 2v and 2v + 1: 0xAB is 171, so 'A' is at 342 and 'B' at
        // 343.
        for (int v = 0; v < 256; ++v) {
            pairs_[2 * v] = digits[v >> 4];
            pairs_[2 * v + 1] = digits[v & 15];
        }
    }
    void Put(char* at, std::uint8_t high, std::uint8_t low) const {
        at[0] = ' ';
        at[1] = '0';
        at[2] = 'x';
        std::memcpy(at + 3, &pairs_[2 * high], 2);
        std::memcpy(at + 5, &pairs_[2 * low], 2);
        at[7] = ',';
    }

  private:
    std::array<char, 512> pairs_{};
};

// Writes `count` pixel words stored as little-endian byte pairs, ten to a row;
// `written` counts the entries of the array so far, so the words may come in
// blocks that end anywhere in a row.
void WriteWordRows(HeaderText& text, const std::uint8_t* words, std::size_t count,
                   std::size_t& written) {
    static const EntryFormatter format;
    constexpr std::size_t kRowLength = kRowBreak.size() + kEntriesPerRow * kEntryLength;
    while (count > 0) {
        // The column comes from the running total, not from this block: with 7 entries written and
        // 25 to come, the rows take 3, 10, 10 and 2.
        const std::size_t column = written % kEntriesPerRow;
        const std::size_t inRow = std::min(kEntriesPerRow - column, count);
        // Reserves for a full row with its break, the most one pass can write; Commit then counts
        // just the bytes used.
        char* at = text.Reserve(kRowLength);
        char* entry = at;
        // A row's break is written before its first entry, so a block that starts mid-row
        // continues the line and no break follows the last entry.
        if (column == 0) {
            std::memcpy(at, kRowBreak.data(), kRowBreak.size());
            entry += kRowBreak.size();
        }
        for (std::size_t e = 0; e < inRow; ++e, entry += kEntryLength, words += 2)
            format.Put(entry, words[1], words[0]);
        text.Commit(static_cast<std::size_t>(entry - at));
        written += inRow;
        count -= inRow;
    }
}

void AppendWithStem(HeaderText& text, std::string_view before, std::string_view stem,
                    std::string_view after) {
    text.Append(before);
    text.Append(stem);
    text.Append(after);
}

}  // namespace

std::uint16_t ToColour15(const PaletteEntry& entry) {
    return graphics::Bgr15(entry.red, entry.green, entry.blue);
}

void WriteImageHeader(ByteSink& out, std::string_view stem, std::int32_t width, std::int32_t height,
                      const std::uint8_t* words, const PaletteTable& palette) {
    const std::int64_t pixels = std::int64_t{width} * height;
    // Rounds down to whole pairs: 3 x 5 pixels give 14 bytes, or 7 words. A null buffer or a
    // product of zero or less gives an empty span.
    WordsInOrder inOrder(
        {words, words && pixels > 0 ? static_cast<std::size_t>(pixels / 2 * 2) : 0});
    WriteImageHeader(out, stem, width, height, inOrder, palette);
}

void WriteImageHeader(ByteSink& out, std::string_view stem, std::int32_t width, std::int32_t height,
                      PixelWords& words, const PaletteTable& palette) {
    HeaderText text(out);
    text.Append("/**********************************************\\\r\n");
    AppendWithStem(text, "*       ", stem, ".h                                   *\r\n");
    text.Append("*          by dodezor lumicast program         *\r\n");
    text.Append("/**********************************************/\r\n");
    AppendWithStem(text, "#define  ", stem,
                   std::string(kWidthSuffix) + "   " + std::to_string(width) + "\r\n");
    AppendWithStem(text, "#define  ", stem,
                   std::string(kHeightSuffix) + "  " + std::to_string(height) + "\r\n");
    AppendWithStem(text, "\r\n\r\nconst u16 ", stem, std::string(kDataSuffix) + "[] = {");

    // Signed quotient: an odd pixel count leaves the last pixel out.
    const std::int64_t wordCount = std::int64_t{width} * height / 2;
    std::size_t written = 0;
    // A negative count must not reach the cast below, where it would become a huge unsigned
    // number.
    if (wordCount > 0) {
        const auto wanted = static_cast<std::size_t>(wordCount);
        // Stops at whichever ends first, the blocks or the wanted entries; a block that holds more
        // than is still wanted is cut.
        for (std::span<const std::uint8_t> block = words.Next(); !block.empty() && written < wanted;
             block = words.Next())
            WriteWordRows(text, block.data(), std::min(block.size() / 2, wanted - written),
                          written);
    }
    text.Append("};");

    AppendWithStem(text, "\r\n\r\nconst u16 ", stem, std::string(kPaletteSuffix) + "[] = {");
    std::uint8_t colours[2 * 256];
    for (std::size_t k = 0; k < palette.size(); ++k) {
        const std::uint16_t colour = ToColour15(palette[k]);
        // Low byte first, as WriteWordRows expects: 0x7C1F is stored as 1F 7C and printed as
        // 0x7C1F.
        colours[2 * k] = static_cast<std::uint8_t>(colour & 0xFF);
        colours[2 * k + 1] = static_cast<std::uint8_t>(colour >> 8);
    }
    // A counter of its own, so the palette starts on a new row wherever the pixel array ended. Its
    // 256 entries fill 25 rows and 6 places of another.
    std::size_t colourCount = 0;
    WriteWordRows(text, colours, palette.size(), colourCount);
    text.Append("};");
}

}  // namespace converters
