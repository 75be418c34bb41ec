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

std::string Palette(std::uint8_t first) {
    std::array<std::uint8_t, 768> p{};
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(first + i);
    return pcxtools::PaletteBlock(p);
}

std::string SizeLines(int height, int width, int bits) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "height           %8i\nwidth            %8i\nbits_per_pixel   %8d\n", height,
                  width, bits);
    return text;
}

struct Decoded {
    PcxReadResult result;
    std::string console;
    ImageRecord image;
    PaletteTable palette;
};

Decoded Decode(const std::string& file) {
    Decoded d;
    Bytes bytes = ToBytes(file);
    MemoryPcxInput input(bytes);
    std::ostringstream console;
    d.result = DecodePcxImage(input, d.image, d.palette, console);
    d.console = console.str();
    return d;
}

Bytes Pixels(const ImageRecord& image) {
    return Bytes(image.pixels.get(), image.pixels.get() + image.PixelCount());
}

struct StreamCase {
    const char* name;
    int width, height;
    std::string stream;  // the coded pixel stream after the header
    Bytes expected;      // the decoded pixels
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PixelStream, DecodesExactly) {
    const StreamCase& c = GetParam();
    Decoded d = Decode(pcxtools::PcxHeader(static_cast<std::int16_t>(c.width - 1),
                                           static_cast<std::int16_t>(c.height - 1)) +
                       c.stream + Palette(0));
    ASSERT_EQ(d.result, PcxReadResult::Success) << d.console;
    EXPECT_EQ(d.image.width, c.width);
    EXPECT_EQ(d.image.height, c.height);
    EXPECT_EQ(Pixels(d.image), c.expected);
}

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
        StreamCase{"odd_width_padding_shifts_rows",
                   3,
                   2,
                   "\x01\x02\x03\x00\x04\x05"s,
                   {1, 2, 3, 0, 4, 5}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PcxReader, PrintsHeightBeforeWidthAndTheBitsByte) {
    Decoded d = Decode(pcxtools::PcxHeader(239, 159) + std::string(240 * 160, '\x01') + Palette(0));
    ASSERT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(d.console, SizeLines(160, 240, 8));
}

TEST(PcxReader, FillsPaletteFromTheLastBlock) {
    Decoded d = Decode(pcxtools::PcxHeader(0, 0) + "\x01" + Palette(7));
    ASSERT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(d.palette[0].red, 7);
    EXPECT_EQ(d.palette[0].green, 8);
    EXPECT_EQ(d.palette[0].blue, 9);
    EXPECT_EQ(d.palette[255].red, static_cast<std::uint8_t>(7 + 765));
    EXPECT_EQ(d.palette[255].blue, static_cast<std::uint8_t>(7 + 767));
}

TEST(PcxReader, SizeFieldsAreSigned16Bit) {
    // 32767 + 1 prints as 32768 but wraps to -32768 in the record; with a
    // negative product there is no pixel buffer and no palette is read.
    Decoded d = Decode(pcxtools::PcxHeader(32767, 0, -2) + Palette(0));
    EXPECT_EQ(d.result, PcxReadResult::BadSize);
    EXPECT_EQ(d.console, SizeLines(1, 32768, -2));
    EXPECT_EQ(d.image.width, -32768);
    EXPECT_EQ(d.image.height, 1);
    EXPECT_EQ(d.image.pixels, nullptr);
    EXPECT_EQ(d.palette[1].red, 0);
}

TEST(PcxReader, TwoNegativeSizesGiveAPositiveCount) {
    Decoded d = Decode(pcxtools::PcxHeader(-3, -2) + "\x01\x02" + Palette(0));
    ASSERT_EQ(d.result, PcxReadResult::Success);
    EXPECT_EQ(d.image.width, -2);
    EXPECT_EQ(d.image.height, -1);
    EXPECT_EQ(Pixels(d.image), (Bytes{1, 2}));
}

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
    ASSERT_EQ(d.result, PcxReadResult::Success);
    Bytes expected{1, 2, 12};
    expected.resize(3 + 768, 0);
    expected.resize(1024, 255);
    EXPECT_EQ(Pixels(d.image), expected);
}

TEST(PcxReader, ShortFileReadsMissingHeaderBytesAs255) {
    // Only 9 bytes: Xmax's high byte and Ymax are missing, so both sizes are
    // 0x??FF + 1 and 0xFFFF + 1 = 0.
    Decoded d = Decode(std::string("\x0A\x05\x01\x08\x00\x00\x00\x00\x07", 9));
    EXPECT_EQ(d.console, SizeLines(0, -248, 8) + "string");
    EXPECT_EQ(d.result, PcxReadResult::NoPalette);
}

struct FailureCase {
    const char* name;
    std::string file;
    PcxReadResult result;
    std::string consoleAfterSizes;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class PcxFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PcxFailure, ReportsAndKeepsDecodedPixels) {
    Decoded d = Decode(GetParam().file);
    EXPECT_EQ(d.result, GetParam().result);
    EXPECT_EQ(d.console.substr(d.console.find("bits_per_pixel") + 26),
              GetParam().consoleAfterSizes);
    EXPECT_EQ(d.palette[5].red, 0) << "palette must stay untouched";
}

INSTANTIATE_TEST_SUITE_P(Failures, PcxFailure,
                         ::testing::Values(FailureCase{"shorter_than_palette_block",
                                                       pcxtools::PcxHeader(1, 0) + "\x01\x02",
                                                       PcxReadResult::NoPalette, "string"},
                                           FailureCase{"wrong_marker",
                                                       pcxtools::PcxHeader(1, 0) + "\x01\x02" +
                                                           "\x0B" + std::string(768, '\x05'),
                                                       PcxReadResult::NoPalette, "string"},
                                           FailureCase{"negative_count",
                                                       pcxtools::PcxHeader(-5, 3) + Palette(1),
                                                       PcxReadResult::BadSize, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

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
    static_cast<void>(posixCause);
    EXPECT_EQ(line.rfind(programAndPath, 0), 0u) << line;
    EXPECT_GT(line.size(), programAndPath.size() + 1) << "no cause: " << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
#else
    EXPECT_EQ(line, programAndPath + posixCause + "\n");
#endif
}

TEST(PcxReader, MissingFilePrintsStringTwiceAndTouchesNothing) {
    ImageRecord image;
    image.width = 77;
    PaletteTable palette{};
    palette[0].red = 9;
    std::ostringstream console, diagnostics;
    EXPECT_EQ(
        ReadPcxImage("/nonexistent/dir/x.pcx", image, palette, {console, diagnostics}, "lumicast"),
        PcxReadResult::CannotOpen);
    EXPECT_EQ(console.str(), "stringstring");
    ExpectCause(diagnostics.str(),
                "lumicast: /nonexistent/dir/x.pcx: ", "No such file or directory");
    EXPECT_EQ(image.width, 77);
    EXPECT_EQ(palette[0].red, 9);
}

TEST(PcxReader, DirectoryIsNotAnImage) {
    ImageRecord image;
    PaletteTable palette{};
    std::ostringstream console, diagnostics;
    EXPECT_EQ(ReadPcxImage("/", image, palette, {console, diagnostics}, "lumitile"),
              PcxReadResult::CannotOpen);
    EXPECT_EQ(console.str(), "stringstring");
    ExpectCause(diagnostics.str(), "lumitile: /: ", "Is a directory");
}

// Header fields the reader does not use, set so that it misreads the image.
std::string HeaderWith(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    std::string header = pcxtools::PcxHeader(3, 1);
    for (auto [offset, value] : bytes) header[offset] = static_cast<char>(value);
    return header;
}

TEST(HeaderProblems, OneTextPerProblem) {
    const std::string shift =
        "the bytes per line (5) differ from the width (4), so each stored line holds bytes that "
        "are read as pixels and the rows shift";
    struct Case {
        const char* name;
        std::string header;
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

TEST(HeaderProblems, AreWarnedAboutAndChangeNothing) {
    // A 24-bit file's header: three planes, and the lines padded to 4 bytes.
    const std::string file =
        HeaderWith({{65, 3}, {66, 4}}) + "\x01\x02\x03\x04\x05\x06\x07\x08" + Palette(0);
    const Bytes bytes = ToBytes(file);
    MemoryPcxInput input(bytes);
    ImageRecord image;
    PaletteTable palette;
    std::ostringstream console, warnings;
    EXPECT_EQ(DecodePcxImage(input, image, palette, console, {&warnings, "p: warning: x.pcx: "}),
              PcxReadResult::Success);
    EXPECT_EQ(warnings.str(), "p: warning: x.pcx: not 8 bits per pixel in one plane\n");
    EXPECT_EQ(console.str(), SizeLines(2, 4, 8));
    EXPECT_EQ(Pixels(image), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace converters
