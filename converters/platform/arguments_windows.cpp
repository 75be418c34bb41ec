#include "platform/arguments.h"

#include <windows.h>

#include "platform/command_line_words.h"
#include "platform/windows_command_line.h"

namespace converters {

// The C runtime's argv does not follow the same rules everywhere (wine's joins
// "a""b" c differently), so the raw line is split by the project's own rules.
std::vector<std::string> ProgramArguments(int, char**) {
    return os::SplitCommandLine(os::RawCommandLine(), os::IsLeadByte).arguments;
}

}  // namespace converters
