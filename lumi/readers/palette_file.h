// Palette files as artists keep them, for `--palette FILE`: a GIMP palette
// (.gpl), a JASC palette (.pal), an Adobe colour table (.act) or the palette
// of a PNG, BMP or PCX image. Like the image readers they read from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumi/diagnostics.h"
#include "lumi/image.h"

namespace lumi {

// A GBA palette holds 256 entries; no palette file may name more.
inline constexpr std::size_t kMaxPaletteEntries = 256;

enum class PaletteFileKind { Gimp, Jasc, AdobeColourTable, Image };

// Tells the kind by content: a text file by its first line ("GIMP Palette",
// "JASC-PAL"), an image by its signature, and a file of exactly 768 or 772
// bytes without a valid image header as an Adobe colour table (it has no
// signature). Nothing when it is none of them.
std::optional<PaletteFileKind> DetectPaletteFile(std::span<const std::uint8_t> file);

// A palette file's refusal; `line()` is the line (from 1) of a text file
// where the fault is, when there is one.
class PaletteFileError : public ConversionError {
  public:
    explicit PaletteFileError(const std::string& message, std::optional<int> line = std::nullopt)
        : ConversionError(message), line_(line) {}
    const std::optional<int>& line() const { return line_; }

  private:
    std::optional<int> line_;
};

// The file's colours in its order, 1 to 256 of them, all opaque except the
// entries a PNG's tRNS makes transparent. An image must have a palette; its
// pixels are not looked at. An Adobe colour table of 772 bytes gives its
// count of entries (1 to 256) and a transparent index (0xFFFF: none), which
// must lie inside the count; an index other than 0 is reported in `warnings`,
// as on the GBA entry 0 is the transparent one whatever the file says.
// Throws PaletteFileError.
std::vector<Rgba> ReadPaletteFile(std::span<const std::uint8_t> file, Warnings& warnings);

}  // namespace lumi
