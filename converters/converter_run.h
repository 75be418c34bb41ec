// The run shared by lumicast and lumitile: command line, reading the image,
// writing the header, the closing key wait and the exit status.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "header_writer.h"

namespace converters {

enum ExitStatus {
    kConverted = 0,  // the header is complete
    kFailed = 1,     // the image, the output file or the tile step failed
    kUsage = 2,      // wrong number of arguments
};

// The image path's last component cut at its first dot, plus ".h": the header
// lands beside the image (art/ship.pcx gives art/ship.h).
std::string MakeDefaultOutputName(std::string_view imagePath);

struct ConsoleStreams {
    std::ostream& out;          // the program's own messages, flushed after each
    std::ostream& diagnostics;  // the cause of a failure, naming the path
};

// Runs a converter on the arguments after the program name; `waitForKey` is
// called once before every return.
int RunConverter(const std::vector<std::string>& args, PixelOrder order,
                 const std::string& programName, ConsoleStreams console, void (*waitForKey)());

}  // namespace converters
