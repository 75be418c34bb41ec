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
};

// Opens `path` and decodes it. "string" twice when it cannot be opened; the
// cause of an open or read failure, and the reader's warnings, go to
// `console.diagnostics`, prefixed with the program name.
PcxReadResult ReadPcxImage(const std::string& path, ImageRecord& image, PaletteTable& palette,
                           ConsoleStreams console, const std::string& programName);

// Runs a converter on the arguments after the program name; `waitForKey` is
// called once before every return except for --help and --version.
int RunConverter(const std::vector<std::string>& args, PixelOrder order,
                 const std::string& programName, ConsoleStreams console, void (*waitForKey)());

}  // namespace converters
