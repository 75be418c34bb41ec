#include "lumi/run/program_arguments.h"

#include "platform/command_line_words.h"
#include "platform/windows_command_line.h"

namespace lumi::run {

// The classic programs' splitter, on the line in UTF-8: a multi-byte UTF-8
// character holds no byte below 0x80, so it is never taken for a blank, a
// quote or a backslash, and no byte needs a partner.
std::vector<std::string> ProgramArguments(int, char**) {
    return os::SplitCommandLine(os::Utf8CommandLine(), [](unsigned char) { return false; })
        .arguments;
}

}  // namespace lumi::run
