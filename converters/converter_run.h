// The run shared by lumicast and lumitile: command line, reading the image,
// writing the header, the closing key wait and the exit status.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "image.h"
#include "pcx_reader.h"

namespace converters {

enum ExitStatus {
    kConverted = 0,  // the header is complete, or --help or --version
    kFailed = 1,     // the image, the output name, the output file or the tile step failed
    kUsage = 2,      // wrong number of arguments
};

enum class PixelOrder {
    Rows,   // pixel words row by row, as they lie in the image (lumicast)
    Tiles,  // pixel words in 8x8 tile order (lumitile)
};

struct ConsoleStreams {
    std::ostream& out;          // the program's own messages, flushed after each
    std::ostream& diagnostics;  // causes of failures and warnings, naming the path
    // Whether `diagnostics` is a terminal, where the names in it show their
    // control characters as ^X.
    bool diagnosticsOnTerminal = false;
};

// Opens `path`, decodes it and prints what the reading gives: "string" twice
// when it cannot be opened, else the three size lines and "string" when the
// palette block is missing or closing fails. The causes of failures and the
// warnings about the file go to `console.diagnostics`, prefixed with the
// program name. False when the image cannot be used.
bool ReadPcxImage(const std::string& path, ImageRecord& image, PaletteTable& palette,
                  ConsoleStreams console, const std::string& programName);

// Runs a converter on the arguments after the program name; `waitForKey` is
// called once before every return except for --help and --version.
int RunConverter(const std::vector<std::string>& args, PixelOrder order,
                 const std::string& programName, ConsoleStreams console, void (*waitForKey)());

}  // namespace converters
