#include "platform/arguments.h"

#include <windows.h>

#include "command_line.h"

// A MinGW runtime built to expand wildcards would turn *.pcx into the matching
// names before main. The arguments come from the raw command line below anyway;
// this keeps the runtime's startup from expanding them at all.
extern "C" {
int _dowildcard = 0;
}

namespace converters {

// The C runtime's argv does not follow the same rules everywhere (wine's joins
// "a""b" c differently), so the raw line is split by the project's own rules.
std::vector<std::string> ProgramArguments(int, char**) {
    const UINT codePage = GetACP();
    return SplitCommandLine(
               GetCommandLineA(),
               [codePage](unsigned char b) { return IsDBCSLeadByteEx(codePage, b) != 0; })
        .arguments;
}

}  // namespace converters
