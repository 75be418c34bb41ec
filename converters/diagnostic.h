// The one form of the converters' failure causes and warnings on standard
// error: "lumicast: out.h: Permission denied", "lumicast: warning: ...".
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "graphics/caret_notation.h"

namespace converters {

inline void ReportCause(std::ostream& diagnostics, std::string_view programName,
                        std::string_view path, std::string_view cause) {
    diagnostics << programName << ": " << path << ": " << cause << '\n' << std::flush;
}

inline void ReportWarning(std::ostream& diagnostics, std::string_view programName,
                          std::string_view text) {
    diagnostics << programName << ": warning: " << text << '\n' << std::flush;
}

// A name as a terminal shows it safely: a control character (bytes 1 to 31)
// as ^ and its letter, byte 127 as ^?, so that a line feed or an escape
// sequence in a file name cannot break or rewrite the lines on the screen.
inline std::string ShownOnTerminal(std::string_view name) {
    return graphics::InCaretNotation(name, std::string_view("\0", 1));
}

}  // namespace converters
