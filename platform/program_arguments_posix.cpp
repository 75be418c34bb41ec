#include "platform/program_arguments.h"

namespace os {

std::vector<std::string> ProgramArguments(int argc, char** argv, CommandLineText) {
    if (argc < 1) return {};
    return {argv + 1, argv + argc};
}

std::optional<std::string> TypedCommandLine() {
    return std::nullopt;
}

}  // namespace os
