// The one form of the converters' failure causes and warnings on standard
// error: "lumicast: out.h: Permission denied", "lumicast: warning: ...".
#pragma once

#include <ostream>
#include <string_view>

namespace converters {

inline void ReportCause(std::ostream& diagnostics, std::string_view programName,
                        std::string_view path, std::string_view cause) {
    diagnostics << programName << ": " << path << ": " << cause << '\n' << std::flush;
}

inline void ReportWarning(std::ostream& diagnostics, std::string_view programName,
                          std::string_view text) {
    diagnostics << programName << ": warning: " << text << '\n' << std::flush;
}

}  // namespace converters
