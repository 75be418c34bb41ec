// The command tail: everything the user typed after the program name, as one
// string, blanks as typed.
#pragma once

#include <string>

namespace amendo::platform {

// Where the system hands over only the split arguments, they are joined with
// single blanks; where it keeps the command line as typed, that is used.
std::string CommandTail(int argc, char** argv);

}  // namespace amendo::platform
