// A converted asset as the files a build uses, each as its complete bytes or
// made a piece at a time:
//   c    BASE.h (declarations only) + BASE.c (the arrays, word-aligned)
//   asm  BASE.h + BASE.s (GNU assembler for ARM, in .rodata)
//   bin  BASE.h (the #defines only) + one raw BASE.<binaryName>.bin per block
// The text has LF line ends and nothing that depends on the machine, the user
// or the time, so the same asset always gives the same bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lumi/asset.h"

namespace lumi {

// `-f, --format`: which files carry the data.
enum class OutputFormat { C, Asm, Bin };

struct OutputNaming {
    // The outputs' file name without extension and directory: `ship` gives
    // ship.h, ship.c; BASE.c includes "ship.h" by this name.
    std::string baseName;
    // The macro that guards BASE.h against a second inclusion.
    std::string includeGuard;
};

// Takes an output's bytes a piece at a time, in order; false stops the output
// there (a comparison with the old file that found a difference).
using PieceSink = std::function<bool(std::string_view)>;

// One output file's new content: whole (a header, the dependency file), or
// made a piece at a time when it is compared and when it is written, so that
// the text of a C source of many megabytes is never held whole.
class OutputContent {
  public:
    // Takes the bytes a piece at a time, in order; false stops them there.
    using Sink = PieceSink;
    // Hands every piece to the sink, in order; false when the sink stopped it.
    using Pieces = std::function<bool(const Sink&)>;

    OutputContent(std::string bytes) : whole_(std::move(bytes)) {}
    OutputContent(const char* bytes) : whole_(bytes) {}
    // A copy of `bytes`.
    OutputContent(std::span<const std::uint8_t> bytes) : whole_(bytes.begin(), bytes.end()) {}
    static OutputContent InPieces(Pieces pieces) {
        OutputContent content("");
        content.pieces_ = std::move(pieces);
        return content;
    }

    // The bytes, in pieces, to `take`; false when `take` stopped them.
    bool Produce(const Sink& take) const {
        if (pieces_) return pieces_(take);
        return take(whole_);
    }
    // The bytes in one string, for a store that keeps them.
    std::string Whole() const {
        if (!pieces_) return whole_;
        std::string bytes;
        Produce([&](std::string_view piece) {
            bytes.append(piece);
            return true;
        });
        return bytes;
    }

  private:
    std::string whole_;
    Pieces pieces_;
};

// One output: the writers give it a bare file name (ship.h, ship.img.bin),
// which the run puts in the directory of the base it was asked for.
struct OutputFile {
    std::string path;
    OutputContent bytes;
};

// Whether `name` is a C identifier, [A-Za-z_][A-Za-z0-9_]*: what every
// symbol, define and include guard lumi writes must be.
bool IsCIdentifier(std::string_view name);

// The guard lumi uses for a base name: LUMI_, the name in upper case with
// every byte outside [A-Za-z0-9] as `_`, then _H (ship -> LUMI_SHIP_H).
std::string IncludeGuardFor(std::string_view baseName);

// The files of `asset` in `format`, the header first, with their bytes made
// in pieces of at most a few hundred kilobytes (a raw block as it is) from
// the asset, which must outlive them; they give the same bytes each time.
// Throws ConversionError when a name cannot be written (a symbol, define or
// guard that is not a C identifier, a name used twice, a base name that an
// #include cannot name) or a block cannot be (empty, or not a whole number
// of its elements).
std::vector<OutputFile> PlanOutputs(const ConvertedAsset& asset, OutputFormat format,
                                    const OutputNaming& naming);
// The pieces read the asset when they are made, so a temporary one would be
// gone by then.
std::vector<OutputFile> PlanOutputs(ConvertedAsset&& asset, OutputFormat format,
                                    const OutputNaming& naming) = delete;

}  // namespace lumi
