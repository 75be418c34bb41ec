#include "platform/arguments.h"

namespace converters {

// The shell has already split the line into words.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    if (argc < 1) return {};
    return {argv + 1, argv + argc};
}

}  // namespace converters
