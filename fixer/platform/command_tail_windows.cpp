#include "command_tail.h"

#include <windows.h>

#include "../command_text.h"

// A MinGW runtime built to expand wildcards would match *.h against the
// directory before main, for nothing: amendo reads the raw command line, and a
// wildcard in a name is refused as "Bad file name".
extern "C" {
int _dowildcard = 0;
}

namespace amendo::platform {

std::string CommandTail(int, char**) {
    // The C runtime's argv has been split and unquoted by its own rules; the
    // raw line keeps every blank where the user typed it.
    const char* line = GetCommandLineA();
    return std::string(TailAfterProgramName(line ? line : ""));
}

}  // namespace amendo::platform
