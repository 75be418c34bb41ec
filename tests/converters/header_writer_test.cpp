/*
 * Checks the text that WriteImageHeader puts into a sink: a banner, two size defines, a data array
 * of 16-bit words and a 256-entry palette array, with CR LF line ends. The usual path is to build
 * an ImageRecord, write it into a string, and compare that text whole, line by line or as values
 * parsed back from an array. Other tests hand the writer a PixelWords source, in tile order or in
 * blocks, or no words at all. The conversion of palette entries to 15-bit colours also has its own
 * test.
 */
#include "header_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "output_names.h"
#include "tile_order.h"

namespace converters {
namespace {

// Turns the \n of readable expectations into the header's CR LF.
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The record owns a copy, so the caller's vector need not outlive it. Nothing compares the sizes:
// pixels must hold at least width * height bytes, or the writer would read past the buffer.
ImageRecord MakeImage(int width, int height, const std::vector<std::uint8_t>& pixels) {
    ImageRecord image;
    image.width = width;
    image.height = height;
    image.pixels.reset(new std::uint8_t[pixels.size()]);
    std::copy(pixels.begin(), pixels.end(), image.pixels.get());
    return image;
}

// The default path has no directory part, and its stem comes out as "ic", so tests that rely on it
// look for icData and icPalette. "gfx/pic.h" gives "pic", and "p.h" gives an empty stem.
std::string Write(const ImageRecord& image, const PaletteTable& palette,
                  const std::string& path = "pic.h") {
    StringSink sink;
    WriteImageHeader(sink, DeriveIdentifierStem(path), image.width, image.height,
                     image.pixels.get(), palette);
    return sink.bytes;
}

// Splits at CR LF only, so a lone line feed stays inside its line. The text after the last pair is
// pushed before the loop ends, which keeps the closing palette row although no line end follows
// it.
std::vector<std::string> Lines(const std::string& header) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = header.find("\r\n", start);
        lines.push_back(header.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

// The values of one array, read back from the header text.
std::vector<unsigned> ArrayValues(const std::string& header, const std::string& name) {
    // EXPECT_NE does not stop the function. If the array is missing, at is npos, both later
    // searches give npos too, and the result is an empty vector.
    std::size_t at = header.find("const u16 " + name + "[] = {");
    EXPECT_NE(at, std::string::npos) << name;
    std::size_t end = header.find("};", at);
    std::vector<unsigned> values;
    // Stopping at the first "};" after the array's start keeps the next array's values out, so
    // "{};" yields no values. Each value is read as exactly four hex digits.
    for (std::size_t p = header.find("0x", at); p < end; p = header.find("0x", p + 1))
        values.push_back(static_cast<unsigned>(std::stoul(header.substr(p + 2, 4), nullptr, 16)));
    return values;
}

// The first channel lands in bits 0-4, the second in bits 5-9 and the third in bits 10-14. For {8,
// 16, 24} that is 1 + (2 << 5) + (3 << 10) = 0x0C41. The fourth member has no effect, as the entry
// with 99 shows.
TEST(Colour15, DropsTheLowThreeBitsOfEachChannel) {
    struct Case {
        PaletteEntry entry;
        unsigned colour;
    } cases[] = {
        {{255, 255, 255, 0}, 0x7FFF},  {{255, 0, 0, 0}, 0x001F}, {{0, 255, 0, 0}, 0x03E0},
        {{0, 0, 255, 0}, 0x7C00},      {{8, 16, 24, 0}, 0x0C41}, {{7, 7, 7, 0}, 0x0000},
        {{248, 249, 250, 99}, 0x7FFF},
    };
    for (const Case& c : cases) EXPECT_EQ(ToColour15(c.entry), c.colour);
}

TEST(HeaderWriter, WritesTheWholeFormat) {
    PaletteTable palette{};
    palette[0] = {255, 255, 255, 0};
    palette[1] = {255, 0, 0, 0};
    palette[2] = {0, 255, 0, 0};
    palette[3] = {0, 0, 255, 0};
    palette[4] = {8, 16, 24, 0};
    palette[255] = {8, 0, 0, 0};
    // Each entry brings its own leading space, so 19 spaces here put the first digit group after
    // 20.
    const std::string rowStart = "\n" + std::string(19, ' ');
    std::string zeros10;
    for (int i = 0; i < 10; ++i) zeros10 += " 0x0000,";
    const std::string stars(46, '*');
    std::string expected = std::string("/") + stars + "\\\n" +                     //
                           "*       pic.h" + std::string(35, ' ') + "*\n" +        //
                           "*          by dodezor lumicast program         *\n" +  //
                           "/" + stars + "/\n" +                                   //
                           "#define  pic_WIDTH   4\n"
                           "#define  pic_HEIGHT  2\n"
                           "\n\nconst u16 picData[] = {" +
                           rowStart + " 0x0201, 0x0403, 0xCDAB, 0xFF00,};" +
                           "\n\nconst u16 picPalette[] = {" + rowStart +
                           " 0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x0C41, 0x0000, 0x0000, 0x0000, "
                           "0x0000, 0x0000,";
    // The first ten entries are spelled out above. These 24 rows cover entries 10 to 249, and the
    // last row holds 250 to 255, where palette[255] turns its 8 into 0x0001.
    for (int row = 1; row < 25; ++row) expected += rowStart + zeros10;
    expected += rowStart + " 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0001,};";

    // Pixels pair up with the first one in the low byte: 0xAB, 0xCD becomes 0xCDAB.
    EXPECT_EQ(Write(MakeImage(4, 2, {1, 2, 3, 4, 0xAB, 0xCD, 0x00, 0xFF}), palette, "gfx/pic.h"),
              Crlf(expected));
}

TEST(HeaderWriter, LineShapes) {
    const std::string header = Write(MakeImage(4, 2, std::vector<std::uint8_t>(8, 1)), {});
    const auto lines = Lines(header);
    // Nine lines run up to the opening of the data array, then come one data row, a blank line,
    // the palette opening and 26 palette rows, since 256 entries are 25 rows of ten and one of
    // six.
    ASSERT_EQ(lines.size(), 9u + 1 + 1 + 1 + 26);
    EXPECT_EQ(lines[0].size(), 48u);
    // The padding is a fixed 35 spaces, so this line's width follows the stem: 48 characters with
    // "ic", 49 with "pic".
    EXPECT_EQ(lines[1], "*       ic.h" + std::string(35, ' ') + "*");
    EXPECT_EQ(lines[2].size(), 48u);
    EXPECT_EQ(lines[3].size(), 48u);
    EXPECT_EQ(lines[4], "#define  ic_WIDTH   4");
    EXPECT_EQ(lines[5], "#define  ic_HEIGHT  2");
    EXPECT_EQ(lines[8], "const u16 icData[] = {");
    EXPECT_EQ(lines[11], "const u16 icPalette[] = {");
    // 19 spaces plus ten entries of 8 characters make 99.
    for (std::size_t i = 12; i < 37; ++i) EXPECT_EQ(lines[i].size(), 99u) << i;
    EXPECT_EQ(lines[37].size(), 20u + 6 * 8 - 1 + 2);  // 6 entries, the last comma then "};"
    EXPECT_EQ(header.substr(header.size() - 2), "};");
    // Every line feed belongs to a CR LF pair and there is no stray CR.
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == '\n') {
            EXPECT_EQ(header[i - 1], '\r');
        }
        if (header[i] == '\r') {
            EXPECT_EQ(header[i + 1], '\n');
        }
    }
}

TEST(HeaderWriter, DataRowsHoldTenEntries) {
    struct Case {
        int width, height;
        std::size_t rows;
        const char* lastRowEnd;
    } cases[] = {
        {20, 1, 1, " 0x0000,};"},  // exactly one full row
        {22, 1, 2, "                    0x0000,};"},
        {3, 3, 1, " 0x0000,};"},  // 9 pixels give 4 words; the ninth is not written
    };
    for (const Case& c : cases) {
        const auto pixels = std::vector<std::uint8_t>(c.width * c.height, 0);
        const auto lines = Lines(Write(MakeImage(c.width, c.height, pixels), {}));
        // Data rows start at index 8 + 1, so the blank line before the palette sits right after
        // the last of them. A surplus row would show up here.
        EXPECT_EQ(lines[9 + c.rows], "") << c.width << "x" << c.height;
        const std::string& last = lines[8 + c.rows];
        EXPECT_EQ(last.substr(last.size() - std::strlen(c.lastRowEnd)), c.lastRowEnd);
    }
}

TEST(HeaderWriter, OddPixelCountDropsTheLastPixel) {
    const std::string header = Write(MakeImage(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), {});
    EXPECT_EQ(ArrayValues(header, "icData"),
              (std::vector<unsigned>{0x0201, 0x0403, 0x0605, 0x0807}));
}

TEST(HeaderWriter, EmptyImageGivesAnEmptyDataArray) {
    for (int width : {0, -3}) {
        ImageRecord image;
        image.width = width;
        // Only the product of the two sizes decides how many words are written, while the defines
        // print the signs as given.
        image.height = width == 0 ? 5 : -1;  // -3 x -1 is 3 pixels: one word
        // The buffer has pixels in both passes, so the empty array for 0 x 5 comes from the size
        // and not from a lack of data.
        image.pixels.reset(new std::uint8_t[3]{7, 8, 9});
        const auto lines = Lines(Write(image, {}, "p.h"));
        if (width == 0) {
            EXPECT_EQ(lines[8], "const u16 Data[] = {};");
            EXPECT_EQ(lines[9], "");
            EXPECT_EQ(lines[10], "const u16 Palette[] = {");
        } else {
            EXPECT_EQ(lines[4], "#define  _WIDTH   -3");
            EXPECT_EQ(lines[5], "#define  _HEIGHT  -1");
            EXPECT_EQ(lines[9], std::string(20, ' ') + "0x0807,};");
        }
    }
}

TEST(HeaderWriter, TakesTheEntriesFromTheWordsGiven) {
    // 16 x 8 in tile order: pixel word j holds j, so the data array lists the
    // source words in the order the tile step put them.
    std::vector<std::uint8_t> pixels(128);
    // The high bytes stay 0, so the word made from bytes 2 * j and 2 * j + 1 equals j.
    for (int j = 0; j < 64; ++j) pixels[2 * j] = static_cast<std::uint8_t>(j);
    const ImageRecord image = MakeImage(16, 8, pixels);
    const auto tiles = StartTileOrder(image);
    ASSERT_NE(tiles, nullptr);
    StringSink sink;
    WriteImageHeader(sink, "t", 16, 8, *tiles, {});
    const auto values = ArrayValues(sink.bytes, "tData");
    ASSERT_EQ(values.size(), 64u);
    // A tile row is 8 pixels, or 4 words, and an image row is 8 words. Entry 4 is therefore the
    // first tile's second row, source word 8, and entry 32 opens the second tile, source word 4.
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[4], 8u);
    EXPECT_EQ(values[32], 4u);
    EXPECT_EQ(values[63], 63u);
}

// Hands out a buffer's words in blocks of a fixed number of words.
class WordsInBlocks : public PixelWords {
  public:
    WordsInBlocks(const std::vector<std::uint8_t>& bytes, std::size_t wordsPerBlock)
        : bytes_(bytes), blockBytes_(2 * wordsPerBlock) {}
    // The last block is cut to the bytes left, and once they run out each call returns an empty
    // span. With an odd byte count the final block can have an odd size: 75 bytes at 36 words a
    // block give 72, then 3.
    std::span<const std::uint8_t> Next() override {
        const std::size_t size = std::min(blockBytes_, bytes_.size() - at_);
        const std::span<const std::uint8_t> block(bytes_.data() + at_, size);
        at_ += size;
        return block;
    }

  private:
    // Held by reference, and the spans point into it, so the vector must outlive this object and
    // stay unchanged while it is read.
    const std::vector<std::uint8_t>& bytes_;
    std::size_t blockBytes_;
    std::size_t at_ = 0;
};

TEST(HeaderWriter, WordsInBlocksGiveTheSameRowsAsWordsInOneBuffer) {
    // 15 x 5: 37 entries in four rows, the last pixel left out.
    std::vector<std::uint8_t> pixels(75);
    // The values wrap at 256, but 7 is odd and there are only 75 of them, so no two pixels are
    // equal and a lost or swapped word changes the text.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
    const std::string whole = Write(MakeImage(15, 5, pixels), {});
    // The sizes include blocks that end inside a row, match a row of ten, run just past one, hold
    // exactly the 37 words, and exceed the whole image.
    for (std::size_t perBlock : {1, 3, 4, 10, 11, 36, 37, 100}) {
        // Reading moves the position forward with no way back, so each pass needs a new source.
        WordsInBlocks blocks(pixels, perBlock);
        StringSink sink;
        WriteImageHeader(sink, "ic", 15, 5, blocks, {});
        EXPECT_EQ(sink.bytes, whole) << perBlock << " words a block";
    }
}

TEST(HeaderWriter, WithoutWordsTheDataArrayIsEmptyWhateverTheSize) {
    // What lumitile writes when it had no memory for its tiles.
    StringSink sink;
    // The size would call for 1024 words, yet the null source alone empties the data array. The
    // defines and the full palette are still written.
    WriteImageHeader(sink, "big", 64, 32, nullptr, {});
    const auto lines = Lines(sink.bytes);
    EXPECT_EQ(lines[4], "#define  big_WIDTH   64");
    EXPECT_EQ(lines[8], "const u16 bigData[] = {};");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "const u16 bigPalette[] = {");
    EXPECT_EQ(ArrayValues(sink.bytes, "bigPalette").size(), 256u);
}

}  // namespace
}  // namespace converters
