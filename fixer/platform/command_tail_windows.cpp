#include <windows.h>

#include "../command_text.h"
#include "command_tail.h"

namespace amendo::platform {

std::string CommandTail(int, char**) {
    // The C runtime's argv has been split and unquoted by its own rules; the
    // raw line keeps every blank where the user typed it.
    const char* line = GetCommandLineA();
    return std::string(TailAfterProgramName(line ? line : ""));
}

}  // namespace amendo::platform
