// The words of the command line after the program name, as the user typed
// them: no wildcard expansion, quotes and backslashes taken by one set of rules
// on every platform.
#pragma once

#include <string>
#include <vector>

namespace converters {

// `argc` and `argv` are main's; a platform that hands over the command line as
// one string splits that string itself instead.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace converters
