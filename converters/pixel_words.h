// The data array's entries as the header writer takes them: pixel words
// (little-endian byte pairs) handed over a block at a time, so that an order
// other than the image's own needs no copy of the whole image.
#pragma once

#include <cstdint>
#include <span>

namespace converters {

class PixelWords {
  public:
    virtual ~PixelWords() = default;
    // The next block of words, a whole number of byte pairs; empty once no
    // words are left.
    virtual std::span<const std::uint8_t> Next() = 0;
};

// Words that lie in one buffer, in the order they are to appear.
class WordsInOrder : public PixelWords {
  public:
    explicit WordsInOrder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::span<const std::uint8_t> Next() override {
        const std::span<const std::uint8_t> block = bytes_;
        bytes_ = {};
        return block;
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace converters
