#include "tile_order.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    const auto count = static_cast<std::size_t>(std::max<std::int64_t>(image.PixelCount(), 0));
    image.pixels.reset(new std::uint8_t[count]);
    for (std::size_t i = 0; i < count; ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i % 2 == 0 ? (i / 2) & 0xFF : (i / 2) >> 8);
    return image;
}

// Every byte the tile order hands out, block after block, until it has none.
std::vector<std::uint8_t> Drain(PixelWords& words) {
    std::vector<std::uint8_t> bytes;
    for (auto block = words.Next(); !block.empty(); block = words.Next()) {
        EXPECT_EQ(block.size() % 2, 0u) << "a block ends inside a word";
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

Words AsWords(const std::vector<std::uint8_t>& bytes) {
    Words words;
    for (std::size_t j = 0; j < bytes.size() / 2; ++j)
        words.push_back(bytes[2 * j] | (bytes[2 * j + 1] << 8));
    return words;
}

Words TileWords(const ImageRecord& image) {
    auto tiles = StartTileOrder(image);
    EXPECT_NE(tiles, nullptr);
    return tiles ? AsWords(Drain(*tiles)) : Words{};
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
    Words expected;  // all width x height / 2 words
};

void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.name;
}

class TileOrder : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileOrder, ReordersWordsIntoTiles) {
    const TileCase& c = GetParam();
    ImageRecord image = NumberedWords(c.width, c.height);
    EXPECT_EQ(TileWords(image), c.expected);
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
        TileCase{"negative_sizes", -16, -16, Words(128, 0)},
        TileCase{"odd_pixel_count_leaves_the_last_pixel_out", 3, 3, Words(4, 0)},
        TileCase{"one_negative_size_has_no_words", -8, 8, Words{}},
        // More zero words than one block of them holds.
        TileCase{"narrow_and_tall_gives_many_blocks_of_zeros", 7, 10000, Words(35000, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileOrder, OddWidthRowsStartAtWholeWords) {
    // 9 x 8: rows start at words 0, 4, 9, 13, ... so rows 1, 3, 5 and 7 begin
    // with the last pixel of the row above.
    ImageRecord image;
    image.width = 9;
    image.height = 8;
    image.pixels.reset(new std::uint8_t[72]);
    for (int i = 0; i < 72; ++i) image.pixels[i] = static_cast<std::uint8_t>(i);
    auto tiles = StartTileOrder(image);
    ASSERT_NE(tiles, nullptr);
    std::vector<std::uint8_t> expected;
    for (int start : {0, 8, 18, 26, 36, 44, 54, 62})
        for (int i = 0; i < 8; ++i) expected.push_back(static_cast<std::uint8_t>(start + i));
    expected.resize(72, 0);
    EXPECT_EQ(Drain(*tiles), expected);
}

TEST(TileOrder, LeavesTheImageUnchanged) {
    ImageRecord image = NumberedWords(16, 16);
    const std::vector<std::uint8_t> before(image.pixels.get(), image.pixels.get() + 256);
    TileWords(image);
    EXPECT_EQ(std::vector<std::uint8_t>(image.pixels.get(), image.pixels.get() + 256), before);
}

}  // namespace
}  // namespace converters
