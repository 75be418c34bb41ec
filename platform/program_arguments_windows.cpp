#include "platform/program_arguments.h"

#include "platform/command_line_words.h"
#include "platform/windows_command_line.h"

namespace os {

// The C runtime's argv does not follow the same rules everywhere (wine's joins
// "a""b" c differently), so the raw line is split by the project's own rules.
// A multi-byte UTF-8 character holds no byte below 0x80, so it is never taken
// for a blank, a quote or a backslash, and no byte needs a partner.
std::vector<std::string> ProgramArguments(int, char**, CommandLineText text) {
    if (text == CommandLineText::Utf8)
        return SplitCommandLine(Utf8CommandLine(), [](unsigned char) { return false; }).arguments;
    return SplitCommandLine(RawCommandLine(), IsLeadByte).arguments;
}

std::optional<std::string> TypedCommandLine() {
    return RawCommandLine();
}

}  // namespace os
