// A converted asset as the files a build uses, each as its complete bytes:
//   c    BASE.h (declarations only) + BASE.c (the arrays, word-aligned)
//   asm  BASE.h + BASE.s (GNU assembler for ARM, in .rodata)
//   bin  BASE.h (the #defines only) + one raw BASE.<binaryName>.bin per block
// The text has LF line ends and nothing that depends on the machine, the user
// or the time, so the same asset always gives the same bytes.
#pragma once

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

// The guard lumi uses for a base name: LUMI_, the name in upper case with
// every byte outside [A-Za-z0-9] as `_`, then _H (ship -> LUMI_SHIP_H).
std::string IncludeGuardFor(std::string_view baseName);

// The files of `asset` in `format`, the header first. Throws ConversionError
// when a name cannot be written (a symbol, define or guard that is not a C
// identifier, a name used twice, a base name that an #include cannot name) or
// a block cannot be (empty, or not a whole number of its elements).
std::vector<OutputFile> FormatOutputs(const ConvertedAsset& asset, OutputFormat format,
                                      const OutputNaming& naming);

}  // namespace lumi
