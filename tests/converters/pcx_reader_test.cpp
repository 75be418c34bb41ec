/*
 * Feeds the PCX reader small files built in memory and checks the pixels, the palette and the
 * report it gives back. Most tests join a header, a coded pixel stream and a palette block, in
 * that order, and pass them to Decode, which gathers all results of DecodePcxImage in one Decoded.
 * The order matters because pixels are read forward from the header while the palette is looked
 * for in the last 769 bytes of the file. FindHeaderProblems and RecogniseOtherImage are tested on
 * bare starts of files, and ReadPcxImage on paths that cannot be read.
 */
#include "pcx_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "converter_run.h"
#include "pcx_encode.h"

namespace converters {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Makes a palette block whose bytes count up from `first` and wrap at 256. Entry k has red first +
// 3k, green one more and blue two more, so Palette(1) gives entry 5 a red of 16. Tests can thus
// tell a palette that was read from one left at zero.
std::string Palette(std::uint8_t first) {
    std::array<std::uint8_t, 768> p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(first + i);
    return pcxtools::PaletteBlock(p);
}

// Everything one call of DecodePcxImage yields. After a refused file the tests expect the palette
// entries to be 0 still.
struct Decoded {
    PcxReadReport report;
    // A copy of report.result, kept for shorter checks.
    PcxReadResult result;
    ImageRecord image;
    PaletteTable palette;
};

// Makes no check of its own: a failed decode also comes back, with whatever was filled in, so
// tests of failures can use it too.
Decoded Decode(const std::string& file) {
    Decoded d;
    Bytes bytes = ToBytes(file);
    MemoryPcxInput input(bytes);
    d.report = DecodePcxImage(input, d.image, d.palette);
    d.result = d.report.result;
    return d;
}

// The numbers of the size lines: height, width, bits per pixel.
std::vector<int> Shown(const PcxReadReport& report) {
    // These can differ from the sizes in the image record, which wrap to 16 bits: 32768 here is
    // -32768 there.
    return {report.shownHeight, report.shownWidth, report.bitsPerPixel};
}

// Needs an image with a pixel buffer and a count that is not negative. After NegativeSize the
// buffer is null and the count below zero, so check the result before calling this.
Bytes Pixels(const ImageRecord& image) {
    return Bytes(image.pixels.get(), image.pixels.get() + image.PixelCount());
}

struct StreamCase {
    const char* name;
    int width, height;
    std::string stream;     // the coded pixel stream after the header
    Bytes expected;         // the decoded pixels
    int bytesPerLine = -1;  // the header field; -1: the width
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PixelStream, DecodesExactly) {
    const StreamCase& c = GetParam();
    // The header stores the last column and row, hence the - 1. The palette block is there because
    // a decode without one does not succeed; its colours play no part.
    Decoded d =
        Decode(pcxtools::PcxHeader(static_cast<std::int16_t>(c.width - 1),
                                   static_cast<std::int16_t>(c.height - 1), 8, c.bytesPerLine) +
               c.stream + Palette(0));
    // Stops the test on failure, since Pixels below relies on a decoded image.
    ASSERT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(d.image.width, c.width);
    EXPECT_EQ(d.image.height, c.height);
    EXPECT_EQ(Pixels(d.image), c.expected);
}

// A byte of 192 + n, with n from 1 to 63, repeats the next byte n times; 192 itself stands for one
// pixel. Padding is dropped only when the width is odd and the line is exactly one byte longer. In
// the run over the padding, C5 07 gives five sevens: three pixels, the dropped byte and the next
// line's first pixel. Then 8 and 9 complete that line and the 0 is its padding. Streams with zero
// bytes need the s suffix, or they would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Runs, PixelStream,
    ::testing::Values(
        StreamCase{"literals", 3, 1, "\x01\x02\x03", {1, 2, 3}},
        StreamCase{"byte_192_is_a_literal", 2, 1, "\xC0\x05", {192, 5}},
        StreamCase{"byte_193_is_a_run_of_one", 2, 1, "\xC1\xFF\x07", {255, 7}},
        StreamCase{"byte_255_is_a_run_of_63", 63, 1, "\xFF\x09", Bytes(63, 9)},
        StreamCase{"run_crosses_into_next_row", 3, 2, "\x01\xC4\x08\x02", {1, 8, 8, 8, 8, 2}},
        StreamCase{"run_clipped_at_last_pixel",
                   5,
                   2,
                   "\x01\x02\x03\x04\x05\xFF\x06",
                   {1, 2, 3, 4, 5, 6, 6, 6, 6, 6}},
        StreamCase{"bytes_after_last_pixel_ignored", 2, 1, "\x01\x02\xC5\x09\x09", {1, 2}},
        StreamCase{"odd_width_without_padding_field_shifts_rows",
                   3,
                   2,
                   "\x01\x02\x03\x00\x04\x05"s,
                   {1, 2, 3, 0, 4, 5}},
        // An odd width whose lines are stored one byte longer, as encoders
        // pad them: the padding byte of each line is dropped.
        StreamCase{"odd_width_padding_is_dropped",
                   3,
                   2,
                   "\x01\x02\x03\x00\x04\x05\x06\x00"s,
                   {1, 2, 3, 4, 5, 6},
                   4},
        StreamCase{"run_over_the_padding_continues_in_the_next_line",
                   3,
                   2,
                   "\xC5\x07\x08\x09\x00"s,
                   {7, 7, 7, 7, 8, 9},
                   4},
        StreamCase{"width_one_padded", 1, 3, "\x01\x00\x02\x00\x03\x00"s, {1, 2, 3}, 2},
        StreamCase{
            "even_width_one_longer_is_not_padding", 4, 1, "\x01\x02\x03\x04\x05"s, {1, 2, 3, 4}, 5},
        StreamCase{"odd_width_three_longer_is_not_padding",
                   3,
                   2,
                   "\x01\x02\x03\x00\x04\x05"s,
                   {1, 2, 3, 0, 4, 5},
                   6}),
    [](const auto& info) { return std::string(info.param.name); });

// The two sizes differ, so swapped lines would show.
TEST(PcxReader, PrintsHeightBeforeWidthAndTheBitsByte) {
    Decoded d = Decode(pcxtools::PcxHeader(239, 159) + std::string(240 * 160, '\x01') + Palette(0));
    ASSERT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(Shown(d.report), (std::vector<int>{160, 240, 8}));
}

TEST(PcxReader, FillsPaletteFromTheLastBlock) {
    Decoded d = Decode(pcxtools::PcxHeader(0, 0) + "\x01" + Palette(7));
    ASSERT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(d.palette[0].red, 7);
    EXPECT_EQ(d.palette[0].green, 8);
    EXPECT_EQ(d.palette[0].blue, 9);
    // Entry 255 is made of bytes 765 to 767 of the block. Red is 7 + 765 = 772, which wraps to 4,
    // and blue is 774, which wraps to 6.
    EXPECT_EQ(d.palette[255].red, static_cast<std::uint8_t>(7 + 765));
    EXPECT_EQ(d.palette[255].blue, static_cast<std::uint8_t>(7 + 767));
}

TEST(PcxReader, SizeFieldsAreSigned16Bit) {
    // 32767 + 1 prints as 32768 but wraps to -32768 in the record; with a
    // negative product there is no pixel buffer and no palette is read.
    // The first byte is not 10, so the bits per pixel do not make it a PCX
    // of another layout.
    std::string header = pcxtools::PcxHeader(32767, 0, -2);
    header[0] = 0;
    Decoded d = Decode(header + Palette(0));
    EXPECT_EQ(d.result, PcxReadResult::NegativeSize);
    // The report keeps the width before it wraps, and the bits byte is shown as a signed number.
    EXPECT_EQ(Shown(d.report), (std::vector<int>{1, 32768, -2}));
    EXPECT_EQ(d.image.width, -32768);
    EXPECT_EQ(d.image.height, 1);
    EXPECT_EQ(d.image.pixels, nullptr);
    // Palette(0) would put 3 here, so 0 shows that the block was not read although the file has
    // one.
    EXPECT_EQ(d.palette[1].red, 0);
}

// Only the product has to be positive: the sizes are -2 and -1, so the count is 2 and two pixels
// are decoded. The negative sizes stay in the record as they are.
TEST(PcxReader, TwoNegativeSizesGiveAPositiveCount) {
    Decoded d = Decode(pcxtools::PcxHeader(-3, -2) + "\x01\x02" + Palette(0));
    ASSERT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(d.image.width, -2);
    EXPECT_EQ(d.image.height, -1);
    EXPECT_EQ(Pixels(d.image), (Bytes{1, 2}));
}

// An Xmax of -1 gives a width of 0 and a count of 0. That is not negative, so the result is
// Success and not NegativeSize.
TEST(PcxReader, ZeroSizeDecodesNothingButNeedsThePalette) {
    Decoded d = Decode(pcxtools::PcxHeader(-1, 5) + Palette(0));
    EXPECT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(d.image.width, 0);
    EXPECT_EQ(d.image.PixelCount(), 0);
}

TEST(PcxReader, TruncatedStreamGives255WhenThePaletteIsStillFound) {
    // The stream is cut after two pixels, so the palette block that follows is
    // read as pixels too (marker 12, then 768 zeros), and 255 fills the rest.
    Decoded d = Decode(pcxtools::PcxHeader(1023, 0) + "\x01\x02" + pcxtools::PaletteBlock({}));
    // The 1024 pixels are 2 from the stream, 769 from the palette block and 253 filled with 255.
    // The palette is found from the end of the file, wherever the pixel stream stopped, so the
    // decode still succeeds.
    ASSERT_EQ(d.result, PcxReadResult::Success);
    Bytes expected{1, 2, 12};
    expected.resize(3 + 768, 0);
    expected.resize(1024, 255);
    EXPECT_EQ(Pixels(d.image), expected);
    EXPECT_EQ(d.report.streamEnd, StreamEnd::PastFileEnd);
}

// The end of the stream is compared with the start of the file's last 769 bytes. Three literals
// for four pixels make the marker the fourth pixel, which is InPalette. A run byte of C2 in third
// place takes the marker as its value, with the same outcome. With 769 more bytes at the end,
// those count as the block instead, so the same three literals now end before it.
TEST(PcxReader, TellsWhereThePixelStreamEnded) {
    // Four pixels, coded in `stream`, before a palette block and `after` it.
    struct Case {
        const char* name;
        std::string stream;
        std::string after;
        StreamEnd end;
    } cases[] = {
        {"before_the_block", "\x01\x02\x03\x04", "", StreamEnd::BeforePalette},
        {"junk_between_is_no_overlap", "\x01\x02\x03\x04\x09", "", StreamEnd::BeforePalette},
        {"last_pixel_is_the_marker", "\x01\x02\x03", "", StreamEnd::InPalette},
        {"a_run_takes_the_marker", "\x01\x02\xC2", "", StreamEnd::InPalette},
        {"bytes_after_the_block_keep_it_whole", "\x01\x02\x03", std::string(769, '\x05'),
         StreamEnd::BeforePalette},
        {"run_past_the_end", "", "", StreamEnd::PastFileEnd},
    };
    for (const Case& c : cases) {
        std::string file = pcxtools::PcxHeader(3, 0) + c.stream + Palette(0) + c.after;
        // This case ignores its stream and after fields. It needs more pixels than the file has
        // bytes: 1024 against the 769 that follow the header.
        if (c.end == StreamEnd::PastFileEnd)
            file = pcxtools::PcxHeader(1023, 0) + pcxtools::PaletteBlock({});
        EXPECT_EQ(Decode(file).report.streamEnd, c.end) << c.name;
    }
    // A file too short for a palette block has none to run into.
    EXPECT_EQ(Decode(pcxtools::PcxHeader(1023, 0) + "\x01").report.streamEnd,
              StreamEnd::BeforePalette);
}

TEST(PcxReader, StreamEndIsCountedAcrossLargeReads) {
    // A stream much longer than one read: the last pixel takes the marker.
    const int width = 32000, height = 4;
    const std::string header = pcxtools::PcxHeader(width - 1, height - 1);
    // This file stores 127,999 of the 128,000 pixels, so the last one is the marker; the next file
    // stores them all. A count that went wrong by one byte between reads would give the wrong
    // answer for one of them.
    Decoded d = Decode(header + std::string(width * height - 1, '\x01') + Palette(0));
    EXPECT_EQ(d.report.streamEnd, StreamEnd::InPalette);
    Decoded whole = Decode(header + std::string(width * height, '\x01') + Palette(0));
    EXPECT_EQ(whole.report.streamEnd, StreamEnd::BeforePalette);
}

TEST(PcxReader, ShortFileReadsMissingHeaderBytesAs255) {
    // Only 9 bytes: Xmax's high byte and Ymax are missing, so both sizes are
    // 0x??FF + 1 and 0xFFFF + 1 = 0.
    Decoded d = Decode(std::string("\x0A\x05\x01\x08\x00\x00\x00\x00\x07", 9));
    // Xmax is the byte 07 with a missing high byte read as FF: 0xFF07 is -249, so the width is
    // -248. Ymax is -1, so the height is 0.
    EXPECT_EQ(Shown(d.report), (std::vector<int>{0, -248, 8}));
    // The product is 0 and not negative, so the size is accepted and the missing palette block is
    // what fails.
    EXPECT_EQ(d.result, PcxReadResult::NoPalette);
}

// A complete file and the result it must give.
struct FailureCase {
    const char* name;
    std::string file;
    PcxReadResult result;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PcxFailure, ReportsAndKeepsDecodedPixels) {
    Decoded d = Decode(GetParam().file);
    EXPECT_EQ(d.result, GetParam().result);
    // Where the file holds a full block, reading it would leave 5 or 16 here, so 0 proves that the
    // palette was not filled.
    EXPECT_EQ(d.palette[5].red, 0) << "palette must stay untouched";
}

// The first file has 130 bytes, too few for a block of 769. The second has a block of full length
// whose marker is 11 and not 12. The third has a sound block, but its sizes are -4 and 4, and the
// negative count decides the result.
INSTANTIATE_TEST_SUITE_P(
    Failures, PcxFailure,
    ::testing::Values(FailureCase{"shorter_than_palette_block",
                                  pcxtools::PcxHeader(1, 0) + "\x01\x02", PcxReadResult::NoPalette},
                      FailureCase{"wrong_marker",
                                  pcxtools::PcxHeader(1, 0) + "\x01\x02" + "\x0B" +
                                      std::string(768, '\x05'),
                                  PcxReadResult::NoPalette},
                      FailureCase{"negative_count", pcxtools::PcxHeader(-5, 3) + Palette(1),
                                  PcxReadResult::NegativeSize}),
    [](const auto& info) { return std::string(info.param.name); });

// The 769 zeros have the length of a palette block but no marker. The pixels are decoded all the
// same and stay in the record, so a caller must go by the result and not by whether there is an
// image.
TEST(PcxReader, MissingMarkerStillLeavesTheDecodedImage) {
    Decoded d = Decode(pcxtools::PcxHeader(1, 0) + "\x03\x04" + std::string(769, '\x00'));
    EXPECT_EQ(d.result, PcxReadResult::NoPalette);
    EXPECT_EQ(Pixels(d.image), (Bytes{3, 4}));
}

// The diagnostic line: program, path and the system's cause. The system's texts
// on Windows differ between versions, so there only their presence is checked.
void ExpectCause(const std::string& line, const std::string& programAndPath,
                 const std::string& posixCause) {
#ifdef _WIN32
    // The parameter is unused in this branch; the cast keeps the compiler from warning.
    static_cast<void>(posixCause);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(line.rfind(programAndPath, 0), 0u) << line;
    // The 1 stands for the line feed, so at least one character of cause must follow the path.
    EXPECT_GT(line.size(), programAndPath.size() + 1) << "no cause: " << line;
    // The first line feed must be the last character, which rules out a second line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
#else
    EXPECT_EQ(line, programAndPath + posixCause + "\n");
#endif
}

TEST(PcxReader, MissingFilePrintsStringTwiceAndTouchesNothing) {
    ImageRecord image;
    // Values that a reader resetting its outputs would overwrite; they are checked again after the
    // failed call.
    image.width = 77;
    PaletteTable palette{};
    palette[0].red = 9;
    std::ostringstream console, diagnostics;
    EXPECT_FALSE(
        ReadPcxImage("/nonexistent/dir/x.pcx", image, palette, {console, diagnostics}, "lumicast"));
    // The console gets only this fixed text. The path and the cause go to the separate diagnostics
    // stream.
    EXPECT_EQ(console.str(), "stringstring");
    ExpectCause(diagnostics.str(),
                "lumicast: /nonexistent/dir/x.pcx: ", "No such file or directory");
    EXPECT_EQ(image.width, 77);
    EXPECT_EQ(palette[0].red, 9);
}

// On Linux a directory can be opened for reading and only the read itself fails, so a check of the
// open alone would let it through.
TEST(PcxReader, DirectoryIsNotAnImage) {
    ImageRecord image;
    PaletteTable palette{};
    std::ostringstream console, diagnostics;
    EXPECT_FALSE(ReadPcxImage("/", image, palette, {console, diagnostics}, "lumitile"));
    EXPECT_EQ(console.str(), "stringstring");
    ExpectCause(diagnostics.str(), "lumitile: /: ", "Is a directory");
}

// Header fields the reader does not use, set so that it misreads the image.
std::string HeaderWith(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    // Starts from a sound header for 4 by 2 pixels and overwrites single bytes by offset. Offsets
    // must lie within the 128 bytes of the header. Values of two bytes are stored low byte first,
    // so 67 is the high byte of the bytes per line.
    std::string header = pcxtools::PcxHeader(3, 1);
    for (auto [offset, value] : bytes) header[offset] = static_cast<char>(value);
    return header;
}

// A header that is too short yields that one problem and no others. In the high byte case the
// bytes per line are 4 + 1 * 256 = 260, which shows that both bytes are used.
TEST(HeaderProblems, OneTextPerProblem) {
    const std::string shift =
        "the bytes per line (5) differ from the width (4), so each stored line holds bytes that "
        "are read as pixels and the rows shift";
    struct Case {
        const char* name;
        std::string header;
        // The order counts, because the whole lists are compared; the last case fixes it for all
        // five problems.
        std::vector<std::string> problems;
    } cases[] = {
        {"sound", HeaderWith({}), {}},
        {"short",
         pcxtools::PcxHeader(3, 1).substr(0, 127),
         {"shorter than the 128-byte PCX header"}},
        {"empty", "", {"shorter than the 128-byte PCX header"}},
        {"manufacturer", HeaderWith({{0, 11}}), {"not a PCX file (the first byte is not 10)"}},
        {"encoding", HeaderWith({{2, 0}}), {"not run-length coded (the encoding byte is not 1)"}},
        {"bits", HeaderWith({{3, 4}}), {"not 8 bits per pixel in one plane"}},
        {"planes", HeaderWith({{65, 3}}), {"not 8 bits per pixel in one plane"}},
        {"xmin", HeaderWith({{4, 1}}), {"Xmin or Ymin is not 0; the image offset is ignored"}},
        {"ymin_high_byte",
         HeaderWith({{7, 1}}),
         {"Xmin or Ymin is not 0; the image offset is ignored"}},
        {"bytes_per_line", HeaderWith({{66, 5}}), {shift}},
        {"bytes_per_line_high_byte",
         HeaderWith({{67, 1}}),
         {"the bytes per line (260) differ from the width (4), so each stored line holds bytes "
          "that are read as pixels and the rows shift"}},
        {"all_at_once",
         HeaderWith({{0, 0}, {2, 2}, {3, 24}, {6, 9}, {66, 5}}),
         {"not a PCX file (the first byte is not 10)",
          "not run-length coded (the encoding byte is not 1)", "not 8 bits per pixel in one plane",
          "Xmin or Ymin is not 0; the image offset is ignored", shift}},
    };
    for (const Case& c : cases) {
        const Bytes bytes = ToBytes(c.header);
        EXPECT_EQ(FindHeaderProblems(bytes), c.problems) << c.name;
    }
}

TEST(HeaderProblems, AreReportedAndChangeNothing) {
    // Stored without run-length coding, and with an image offset.
    const std::string file =
        HeaderWith({{2, 0}, {4, 1}}) + "\x01\x02\x03\x04\x05\x06\x07\x08" + Palette(0);
    Decoded d = Decode(file);
    EXPECT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(d.report.headerProblems,
              (std::vector<std::string>{"not run-length coded (the encoding byte is not 1)",
                                        "Xmin or Ymin is not 0; the image offset is ignored"}));
    // The bytes are all below 192, so they read as literals and come out the same although the
    // header says the stream is not run-length coded.
    EXPECT_EQ(Pixels(d.image), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The width is 3. Lines of 4 bytes are padded and lines of 3 are stored as they are, and both are
// fine; 5 fits neither and is reported.
TEST(HeaderProblems, PaddedOddWidthIsNoProblem) {
    EXPECT_EQ(FindHeaderProblems(ToBytes(pcxtools::PcxHeader(2, 1, 8, 4))),
              std::vector<std::string>{});
    EXPECT_EQ(FindHeaderProblems(ToBytes(pcxtools::PcxHeader(2, 1, 8, 3))),
              std::vector<std::string>{});
    EXPECT_EQ(FindHeaderProblems(ToBytes(pcxtools::PcxHeader(2, 1, 8, 5))).size(), 1u);
}

// A PCX header of `bits` per pixel in `planes` planes.
std::string PcxLayout(std::uint8_t bits, std::uint8_t planes) {
    // Keeps 10 as the first byte, without which the bits and planes would not be taken for those
    // of a PCX file.
    std::string header = pcxtools::PcxHeader(3, 1, static_cast<std::int8_t>(bits));
    header[65] = static_cast<char>(planes);
    return header;
}

// Fills a signature with zeros up to the length of a PCX header, so that a case is decided by its
// bytes and not by being too short.
std::string Padded(std::string start) {
    start.resize(128, '\0');
    return start;
}

TEST(OtherImages, AreRecognisedByTheirStart) {
    std::string bmp = Padded("BM");
    // The letters BM alone are too weak a sign, so the size of the info header at offset 14 must
    // be a known one as well: 40 and 12 are accepted and 41 is not.
    bmp[14] = 40;
    std::string oldBmp = Padded("BM");
    oldBmp[14] = 12;
    std::string bmpUnknownInfo = Padded("BM");
    bmpUnknownInfo[14] = 41;
    std::string minimal(128, '\0');  // only the fields the converters read
    // The first byte is 0 and not 10, so 4 bits per pixel do not make this a PCX of another layout
    // and the converters still read it.
    minimal[3] = 4;
    const std::string lumi = "; lumi converts it";
    struct Case {
        const char* name;
        std::string start;
        // The note about lumi belongs to the formats and layouts it converts, so GIF or a PCX with
        // 2 bits per pixel goes without it.
        std::string what;  // empty: a file the converters read
    } cases[] = {
        {"png", Padded("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR"s), "a PNG image" + lumi},
        {"png_signature_cut_short", "\x89PNG\r\n\x1a"s, ""},
        {"bmp", bmp, "a BMP image" + lumi},
        {"bmp_core_header", oldBmp, "a BMP image" + lumi},
        {"bm_without_a_bmp_info_header", bmpUnknownInfo, ""},
        {"gif87", Padded("GIF87a"), "a GIF image"},
        {"gif89", Padded("GIF89a"), "a GIF image"},
        {"jpeg", Padded("\xFF\xD8\xFF\xE0"), "a JPEG image"},
        {"tiff_little_endian", Padded("II*"), "a TIFF image"},
        {"tiff_big_endian", Padded("MM\0*"s), "a TIFF image"},
        {"webp", Padded("RIFF\x10\0\0\0WEBPVP8 "s), "a WebP image"},
        {"riff_but_wave", Padded("RIFF\x10\0\0\0WAVEfmt "s), ""},
        {"qoi", Padded("qoif"), "a QOI image"},
        {"pcx_256_colours", PcxLayout(8, 1), ""},
        {"pcx_no_plane_count", PcxLayout(8, 0), ""},
        {"pcx_monochrome", PcxLayout(1, 1), "1 bit per pixel in 1 plane" + lumi},
        {"pcx_16_colours", PcxLayout(4, 1), "4 bits per pixel in 1 plane" + lumi},
        {"pcx_16_colours_in_planes", PcxLayout(1, 4), "1 bit per pixel in 4 planes" + lumi},
        {"pcx_24_bit", PcxLayout(8, 3), "8 bits per pixel in 3 planes" + lumi},
        {"pcx_4_colours", PcxLayout(2, 1), "2 bits per pixel in 1 plane"},
        {"pcx_two_planes", PcxLayout(8, 2), "8 bits per pixel in 2 planes"},
        {"pcx_32_bit", PcxLayout(8, 4), "8 bits per pixel in 4 planes"},
        {"pcx_header_cut_before_the_planes", PcxLayout(4, 1).substr(0, 20), "4 bits per pixel"},
        {"pcx_256_colours_cut_before_the_planes", PcxLayout(8, 1).substr(0, 20), ""},
        {"minimal_header", minimal, ""},
        {"empty", "", ""},
    };
    // The files cut to 20 bytes end before the plane count at offset 65. With 4 bits per pixel the
    // text leaves the planes out, and with 8 the file passes as one the converters read. A plane
    // count of 0 passes too.
    for (const Case& c : cases) EXPECT_EQ(RecogniseOtherImage(ToBytes(c.start)), c.what) << c.name;
}

TEST(OtherImages, AreRefusedBeforeAnyPixelIsDecoded) {
    // One file of another format and one PCX of another layout. Both end in a valid palette block,
    // so a missing palette cannot be the cause of the refusal.
    for (const std::string& file : {Padded("\x89PNG\r\n\x1a\n") + Palette(1),
                                    PcxLayout(4, 1) + "\x01\x02\x03\x04" + Palette(1)}) {
        Decoded d = Decode(file);
        EXPECT_EQ(d.result, PcxReadResult::NotPcx256);
        EXPECT_FALSE(d.report.whatItIs.empty());
        // The second file's 4 bits per pixel would count as a header problem, but the refusal
        // comes first and replaces that list.
        EXPECT_TRUE(d.report.headerProblems.empty());
        EXPECT_EQ(d.image.pixels, nullptr);
        EXPECT_EQ(d.palette[5].red, 0);
    }
}

}  // namespace
}  // namespace converters
