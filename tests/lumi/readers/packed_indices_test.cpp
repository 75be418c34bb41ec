// Unpacking rows of 1, 2, 4 and 8 bit palette indices, as PNG and BMP store
// them, and finding the first index past a palette.
#include "lumi/readers/packed_indices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumi::readers {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct UnpackCase {
    const char* name;
    unsigned bits;
    Bytes row;
    Bytes expected;  // its size is the width
};

TEST(UnpackIndexRow, TakesTheLeftmostPixelFromTheHighBits) {
    const std::vector<UnpackCase> cases = {
        {"1 bit, a last byte in part", 1, {0b10110010, 0b01011111}, {1, 0, 1, 1, 0, 0, 1, 0, 0, 1}},
        {"2 bits", 2, {0b11100100, 0b01101111}, {3, 2, 1, 0, 1}},
        {"4 bits, odd width", 4, {0xA5, 0x3F}, {10, 5, 3}},
        {"4 bits, one pixel", 4, {0xC7}, {12}},
        {"8 bits as they are", 8, {200, 0, 17}, {200, 0, 17}},
    };
    for (const UnpackCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.expected.size() + 1, 0xEE);  // one byte past the row stays
        UnpackIndexRow(c.row.data(), c.expected.size(), c.bits, out.data());
        EXPECT_EQ(out.back(), 0xEE) << "wrote past the row";
        out.pop_back();
        EXPECT_EQ(out, c.expected);
    }
}

TEST(UnpackIndexRow, LongRowsAtEveryDepthAndEveryWidthOfTheLastByte) {
    // Rows longer than a vector register, each width from a whole last byte
    // to one pixel of it: pixel x of a row of bytes b holds the value of bits
    // [x * bits, (x + 1) * bits) counted from the first byte's top bit.
    Bytes row;
    for (int i = 0; i < 40; ++i) row.push_back(static_cast<std::uint8_t>(i * 73 + 11));
    for (const unsigned bits : {1u, 2u, 4u, 8u}) {
        const std::size_t perByte = 8 / bits;
        for (std::size_t width = 32 * perByte - perByte + 1; width <= 32 * perByte; ++width) {
            SCOPED_TRACE(testing::Message() << bits << " bits, width " << width);
            Bytes out(width);
            UnpackIndexRow(row.data(), width, bits, out.data());
            for (std::size_t x = 0; x < width; ++x) {
                unsigned value = 0;
                for (std::size_t bit = x * bits; bit < (x + 1) * bits; ++bit)
                    value = value << 1 | (row[bit / 8] >> (7 - bit % 8) & 1);
                ASSERT_EQ(out[x], value) << "pixel " << x;
            }
        }
    }
}

struct PastCase {
    const char* name;
    Bytes indices;
    std::size_t colours;
    std::optional<std::size_t> expected;
};

TEST(FirstIndexPast, FindsTheFirstIndexAtOrPastThePaletteSize) {
    Bytes late(100, 3);
    late[70] = 9;
    late[90] = 200;
    const std::vector<PastCase> cases = {
        {"all within", {0, 3, 2, 3}, 4, std::nullopt},
        {"the size itself is past", {0, 4, 1}, 4, 1},
        {"the first of several, past a vector's width", late, 9, 70},
        {"a full palette takes any byte", {255, 0}, 256, std::nullopt},
        {"no pixels", {}, 1, std::nullopt},
    };
    for (const PastCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FirstIndexPast(c.indices, c.colours), c.expected);
    }
}

}  // namespace
}  // namespace lumi::readers
