// A converted asset as the files a build uses, each as its complete bytes or
// made a piece at a time:
//   c    BASE.h (declarations only) + BASE.c (the arrays, word-aligned)
//   asm  BASE.h + BASE.s (GNU assembler for ARM, in .rodata)
//   bin  BASE.h (the #defines only) + one raw BASE.<binaryName>.bin per block
// The text has LF line ends and nothing that depends on the machine, the user
// or the time, so the same asset always gives the same bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lumi/asset.h"

namespace lumi {

enum class OutputFormat { C, Asm, Bin };

struct OutputFile {
    std::string name;      // the file name without a directory: ship.h, ship.img.bin
    std::string contents;  // the exact bytes
};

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

// One output whose bytes are made when they are wanted: `write` hands them to
// the sink in pieces of at most a few hundred kilobytes (a raw block as it
// is), so the text of a big picture is never held whole. It reads the asset
// it was made from, which must outlive it; it returns false when the sink
// stopped it. It may be called any number of times and gives the same bytes.
struct OutputInPieces {
    std::string name;
    std::function<bool(const PieceSink&)> write;
};

// The guard lumi uses for a base name: LUMI_, the name in upper case with
// every byte outside [A-Za-z0-9] as `_`, then _H (ship -> LUMI_SHIP_H).
std::string IncludeGuardFor(std::string_view baseName);

// The files of `asset` in `format`, the header first. Throws ConversionError
// when a name cannot be written (a symbol, define or guard that is not a C
// identifier, a name used twice, a base name that an #include cannot name) or
// a block cannot be (empty, or not a whole number of its elements).
std::vector<OutputFile> FormatOutputs(const ConvertedAsset& asset, OutputFormat format,
                                      const OutputNaming& naming);

// The same files, checked the same way, with their bytes made in pieces.
std::vector<OutputInPieces> PlanOutputs(const ConvertedAsset& asset, OutputFormat format,
                                        const OutputNaming& naming);

}  // namespace lumi
