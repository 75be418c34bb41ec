// The words of a program's command line after the program name. On POSIX the
// shell has split the line already; Windows hands over one string, which is
// split by the rules Windows programs have always used (os::SplitCommandLine),
// without wildcard expansion, so paths in quotes, paths ending in a backslash
// and wildcards arrive as the user typed them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace os {

// The encoding a program takes its Windows command line in.
enum class CommandLineText {
    CodePage,  // the active code page, as Windows console programs have always taken it
    Utf8,      // from the UTF-16 line, so any name the file system holds arrives intact
};

// `argc` and `argv` are main's; on Windows they are not used.
std::vector<std::string> ProgramArguments(int argc, char** argv, CommandLineText text);

// The whole command line, program name included, as the user typed it (in the
// active code page) where the system keeps it, as Windows does; nothing where
// the shell has split it into words, as on POSIX.
std::optional<std::string> TypedCommandLine();

}  // namespace os
