// Reads a 256-colour PCX image: the size fields of the file header, the
// run-length coded pixel stream and the 769-byte palette block at the end.
// The reader prints nothing: it returns what it found, and the run words the
// console lines and the warnings from that.
#pragma once

#include <cstdint>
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
    NotPcx256,     // another image format, or a PCX whose pixels are not one byte each
    NegativeSize,  // width x height is negative
    NoMemory,      // no memory for the pixels
    NoPalette,     // file too short for the palette block, or its marker is wrong
    ReadError,     // the file could not be read to the end
};

// What the pixel stream met before it had all its pixels.
enum class StreamEnd {
    BeforePalette,  // the stream ended before the palette block, as it should
    InPalette,      // it ran into the palette block, whose bytes became pixels
    PastFileEnd,    // it ran through the palette block to the end of the file
};

struct PcxReadReport {
    PcxReadResult result = PcxReadResult::Success;
    // The numbers of the three size lines: Ymax + 1 and Xmax + 1 in full
    // integer width (a field of 32767 gives 32768), and the bits-per-pixel byte
    // taken as signed.
    int shownHeight = 0;
    int shownWidth = 0;
    int bitsPerPixel = 0;
    // What the header shows that makes the reader misread the image, one text
    // per problem; empty for a refused file.
    std::vector<std::string> headerProblems;
    // For NotPcx256: what the file is instead ("a PNG image; lumi converts it").
    std::string whatItIs;
    // Only meaningful when a file of at least the palette block's size had its
    // pixels decoded.
    StreamEnd streamEnd = StreamEnd::BeforePalette;
};

// The problems a file header shows that make the reader misread the image:
// one text per problem, for the warnings. `header` is what the file holds of
// its first 128 bytes; a shorter one gives only that it is short.
std::vector<std::string> FindHeaderProblems(std::span<const std::uint8_t> header);

// What a file is that the converters refuse: another image format known by its
// magic number, or a PCX whose pixels are not one byte each. Empty for a file
// that they read. `header` is what the file holds of its first 128 bytes.
std::string RecogniseOtherImage(std::span<const std::uint8_t> header);

// Whether the pixel stream holds a padding byte at the end of every line: an
// odd width whose bytes per line are the width plus 1, as encoders store odd
// widths. Such a stream is decoded with that byte of each line dropped.
bool HasLinePadding(std::span<const std::uint8_t> header);

// Decodes an image from `input`. On failure `image` and `palette` hold what
// the steps before the failure filled in.
PcxReadReport DecodePcxImage(PcxInput& input, ImageRecord& image, PaletteTable& palette);

}  // namespace converters
