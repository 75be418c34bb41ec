// Compiles generated headers with the host C compiler, the way a game uses
// them, and checks the arrays against the picture that was encoded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "pcx_encode.h"
#include "run_program.h"

namespace {

using testsupport::BuiltProgram;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// At 24 x 16 the picture is three 8 x 8 tiles wide and two high, so a converter that swaps width
// and height or rows and columns of tiles gives a different dump.
pcxtools::Picture TestPicture() {
    pcxtools::Picture p;
    p.width = 24;
    p.height = 16;
    for (int i = 0; i < p.width * p.height; ++i)
        p.pixels.push_back(static_cast<std::uint8_t>((i * 37 + i / 5) & 0xFF));
    for (int i = 0; i < 768; ++i) p.palette[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return p;
}

// Values the compiled program prints: width, height, the data array, the palette.
std::vector<long> CompileAndDump(const ScratchDir& dir, const std::string& header) {
    // The typedef stands before the include so that u16 is known inside the header. The order of
    // the prints must match ExpectedDump, which compares by position and has no labels.
    WriteFileBytes(
        dir / "dump.c",
        "typedef unsigned short u16;\n"
        "#include \"" +
            header +
            "\"\n"
            "#include <stdio.h>\n"
            "int main(void) {\n"
            "  unsigned i;\n"
            "  printf(\"%d %d\\n\", pic_WIDTH, pic_HEIGHT);\n"
            "  printf(\"%u\\n\", (unsigned)(sizeof picData / sizeof picData[0]));\n"
            "  for (i = 0; i < sizeof picData / sizeof picData[0]; ++i) printf(\"%u\\n\", "
            "picData[i]);\n"
            "  printf(\"%u\\n\", (unsigned)(sizeof picPalette / sizeof picPalette[0]));\n"
            "  for (i = 0; i < 256; ++i) printf(\"%u\\n\", picPalette[i]);\n"
            "  return 0;\n"
            "}\n");
    // With -Werror a warning in the generated header fails the compile, except for the comment
    // warnings switched off here.
    const std::string compile =
        "cd '" + dir.path() + "' && cc -std=c99 -Wall -Wno-comment -Werror -o dump dump.c";
    EXPECT_EQ(std::system(compile.c_str()), 0);
    auto run = RunProgram(dir / "dump", {}, dir.path());
    EXPECT_EQ(run.exitStatus, 0);
    std::istringstream in(run.out);
    std::vector<long> values;
    // Reading stops at the end of the output or at the first token that is not a number, so
    // damaged output gives a shorter vector and fails the comparison.
    for (long v; in >> v;) values.push_back(v);
    return values;
}

std::vector<long> ExpectedDump(const pcxtools::Picture& p, const std::vector<long>& words) {
    std::vector<long> expected{p.width, p.height, static_cast<long>(words.size())};
    expected.insert(expected.end(), words.begin(), words.end());
    expected.push_back(256);
    // Each 8-bit colour part loses its low 3 bits, and red goes into the lowest 5 bits. Entry 0 of
    // TestPicture is 3, 10, 17, which shifts to 0, 1, 2 and packs to 2 << 10 | 1 << 5 | 0 = 2080.
    for (int k = 0; k < 256; ++k)
        expected.push_back((p.palette[3 * k + 2] >> 3) << 10 | (p.palette[3 * k + 1] >> 3) << 5 |
                           p.palette[3 * k] >> 3);
    return expected;
}

// The left pixel is the low byte. In TestPicture the first two pixels are 0 and 37, so Word(p, 0,
// 0) is 37 << 8 = 9472. x + 1 must still lie in the row.
long Word(const pcxtools::Picture& p, int x, int y) {
    return p.pixels[y * p.width + x] | p.pixels[y * p.width + x + 1] << 8;
}

// Converts the picture with `program` into ./pic.h, whose identifiers are pic*,
// and returns what the compiled header holds.
std::vector<long> ConvertAndDump(const std::string& program, const pcxtools::Picture& picture) {
    ScratchDir dir;
    WriteFileBytes(dir / "pic.pcx", pcxtools::EncodePcx(picture));
    EXPECT_EQ(testsupport::RunBuiltProgram(program, {"pic.pcx", "./pic.h"}, dir.path()).exitStatus,
              0);
    return CompileAndDump(dir, "pic.h");
}

TEST(RoundTrip, RowOrderHeaderCompilesToThePicture) {
    const auto picture = TestPicture();
    std::vector<long> words;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; x += 2) words.push_back(Word(picture, x, y));
    EXPECT_EQ(ConvertAndDump("lumicast", picture), ExpectedDump(picture, words));
}

TEST(RoundTrip, TileOrderHeaderCompilesToTheTiles) {
    const auto picture = TestPicture();
    std::vector<long> words;
    // Tiles go left to right, then down, and each gives 8 rows of 4 words. Word 32 of the list is
    // therefore the pixel pair at (8, 0), where the row order has the pair at (16, 1).
    for (int ty = 0; ty < picture.height / 8; ++ty)
        for (int tx = 0; tx < picture.width / 8; ++tx)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; c += 2)
                    words.push_back(Word(picture, 8 * tx + c, 8 * ty + r));
    EXPECT_EQ(ConvertAndDump("lumitile", picture), ExpectedDump(picture, words));
}

}  // namespace
