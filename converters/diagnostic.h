// The one form of the converters' failure causes on standard error:
// "lumicast: out.h: Permission denied".
#pragma once

#include <ostream>
#include <string_view>

namespace converters {

inline void ReportCause(std::ostream& diagnostics, std::string_view programName,
                        std::string_view path, std::string_view cause) {
    diagnostics << programName << ": " << path << ": " << cause << '\n' << std::flush;
}

}  // namespace converters
