#include "command_tail.h"

#include "../command_text.h"
#include "platform/windows_command_line.h"

namespace amendo::platform {

std::string CommandTail(int, char**) {
    // The C runtime's argv has been split and unquoted by its own rules; the
    // raw line keeps every blank where the user typed it. A wildcard in a
    // name is refused as "Bad file name", never expanded.
    return std::string(TailAfterProgramName(os::RawCommandLine()));
}

}  // namespace amendo::platform
