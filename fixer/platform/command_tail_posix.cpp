#include "command_tail.h"

#include <span>

#include "../command_text.h"

namespace amendo::platform {

std::string CommandTail(int argc, char** argv) {
    // The shell has split the line already; repeated blanks are lost here.
    return JoinArguments(std::span<const char* const>(argv + 1, argc > 0 ? argc - 1 : 0));
}

}  // namespace amendo::platform
