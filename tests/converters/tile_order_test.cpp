#include "tile_order.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace converters {
namespace {

using Words = std::vector<unsigned>;

// An image whose pixel word j holds the value j, so a tile buffer read as
// words lists the source word of each entry.
ImageRecord NumberedWords(int width, int height) {
    ImageRecord image;
    image.width = width;
    image.height = height;
    const auto count = static_cast<std::size_t>(image.PixelCount());
    image.pixels.reset(new std::uint8_t[count]);
    for (std::size_t i = 0; i < count; ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i % 2 == 0 ? (i / 2) & 0xFF : (i / 2) >> 8);
    return image;
}

Words AsWords(const std::uint8_t* bytes, std::size_t count) {
    Words words;
    for (std::size_t j = 0; j < count / 2; ++j)
        words.push_back(bytes[2 * j] | (bytes[2 * j + 1] << 8));
    return words;
}

// One tile: 8 rows of 4 words, the first at `first`, rows `stride` words apart.
Words Tile(unsigned first, unsigned stride) {
    Words words;
    for (unsigned r = 0; r < 8; ++r)
        for (unsigned c = 0; c < 4; ++c) words.push_back(first + r * stride + c);
    return words;
}

Words Concat(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Words Identity(unsigned count) {
    Words words(count);
    for (unsigned j = 0; j < count; ++j) words[j] = j;
    return words;
}

struct TileCase {
    const char* name;
    int width, height;
    Words expected;  // all width x height / 2 words of the buffer
};

void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.name;
}

class TileOrder : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileOrder, ReordersWordsIntoTiles) {
    const TileCase& c = GetParam();
    ImageRecord image = NumberedWords(c.width, c.height);
    std::ostringstream console;
    auto tiles = ReorderIntoTiles(image, console);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(console.str(), "");
    EXPECT_EQ(AsWords(tiles.get(), static_cast<std::size_t>(image.PixelCount())), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, TileOrder,
    ::testing::Values(
        TileCase{"one_tile", 8, 8, Identity(32)},
        TileCase{"two_tiles_stacked", 8, 16, Identity(64)},
        TileCase{"two_tiles_side_by_side", 16, 8, Concat({Tile(0, 8), Tile(4, 8)})},
        TileCase{"four_tiles", 16, 16, Concat({Tile(0, 8), Tile(4, 8), Tile(64, 8), Tile(68, 8)})},
        TileCase{"partial_tile_column_is_zero", 12, 8, Concat({Tile(0, 6), Words(16, 0)})},
        TileCase{"partial_tile_row_is_zero", 8, 12, Concat({Identity(32), Words(16, 0)})},
        TileCase{"narrower_than_a_tile", 7, 8, Words(28, 0)},
        TileCase{"lower_than_a_tile", 8, 7, Words(28, 0)},
        TileCase{"negative_sizes", -16, -16, Words(128, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileOrder, OddWidthRowsStartAtWholeWords) {
    // 9 x 8: rows start at words 0, 4, 9, 13, ... so rows 1, 3, 5 and 7 begin
    // with the last pixel of the row above.
    ImageRecord image;
    image.width = 9;
    image.height = 8;
    image.pixels.reset(new std::uint8_t[72]);
    for (int i = 0; i < 72; ++i) image.pixels[i] = static_cast<std::uint8_t>(i);
    std::ostringstream console;
    auto tiles = ReorderIntoTiles(image, console);
    std::vector<int> expected;
    for (int start : {0, 8, 18, 26, 36, 44, 54, 62})
        for (int i = 0; i < 8; ++i) expected.push_back(start + i);
    expected.resize(72, 0);
    EXPECT_EQ(std::vector<int>(tiles.get(), tiles.get() + 72), expected);
}

TEST(TileOrder, LeavesTheImageUnchanged) {
    ImageRecord image = NumberedWords(16, 16);
    const std::vector<std::uint8_t> before(image.pixels.get(), image.pixels.get() + 256);
    std::ostringstream console;
    ReorderIntoTiles(image, console);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels.get(), image.pixels.get() + 256), before);
}

}  // namespace
}  // namespace converters
