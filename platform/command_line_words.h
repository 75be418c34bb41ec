// Splitting a command line handed over as one string (as Windows does) into
// the program name and its arguments, with the quote and backslash rules that
// Windows programs have always used, so that paths in quotes, paths ending in
// a backslash and wildcards arrive as the user typed them. Plain text in,
// words out: the same rules for every program and every encoding of the line
// (a code page with double-byte characters, or UTF-8, whose multi-byte
// characters hold no byte below 0x80 and so need no lead-byte test).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Whether a byte starts a double-byte character in the active code page; the
// byte after it is then part of the same character.
using LeadBytePredicate = std::function<bool(unsigned char)>;

struct CommandLineWords {
    std::string program;
    std::vector<std::string> arguments;
};

CommandLineWords SplitCommandLine(std::string_view line, const LeadBytePredicate& isLeadByte);

}  // namespace os
