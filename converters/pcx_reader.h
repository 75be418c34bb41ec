// Reads a 256-colour PCX image: the size fields of the file header, the
// run-length coded pixel stream and the 769-byte palette block at the end.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "image.h"

namespace converters {

// Where the reader takes the file's bytes from: in order from the start for the
// header and the pixel stream, then by position for the palette block.
class PcxInput {
  public:
    virtual ~PcxInput() = default;
    // Copies up to `size` next bytes; fewer only at the end of the file.
    virtual std::size_t Read(std::uint8_t* into, std::size_t size) = 0;
    // Reads `size` bytes starting `fromEnd` bytes before the end of the file.
    // False when the file is shorter than that or cannot be positioned.
    virtual bool ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) = 0;
    // True once a read has failed for a reason other than the end of the file.
    virtual bool Failed() const { return false; }
};

// A file that is already in memory.
class MemoryPcxInput : public PcxInput {
  public:
    explicit MemoryPcxInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* into, std::size_t size) override;
    bool ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) override;

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

enum class PcxReadResult {
    Success,
    CannotOpen,  // missing, unreadable or a directory: no size lines (set by the caller)
    BadSize,     // width x height negative, or no memory for the pixels
    NoPalette,   // file too short for the palette block, or its marker is wrong
    ReadError,   // the file could not be read to the end
};

// The problems a file header shows that make the reader misread the image:
// one text per problem, for the warnings. `header` is what the file holds of
// its first 128 bytes; a shorter one gives only that it is short.
std::vector<std::string> FindHeaderProblems(std::span<const std::uint8_t> header);

// Where the warnings about those problems go, each a line beginning with
// `prefix` ("lumicast: warning: ship.pcx: "). No stream: no warnings.
struct ReaderWarnings {
    std::ostream* stream = nullptr;
    std::string prefix;
};

// Decodes an image from `input`, printing the three size lines and the short
// failure messages to `console` and the header's problems, right after the
// size lines, to `warnings`. The problems change nothing in the decoding. On
// failure `image` and `palette` hold what the steps before the failure filled
// in.
PcxReadResult DecodePcxImage(PcxInput& input, ImageRecord& image, PaletteTable& palette,
                             std::ostream& console, const ReaderWarnings& warnings = {});

}  // namespace converters
