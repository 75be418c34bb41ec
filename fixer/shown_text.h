// How amendo shows text that comes from outside (header lines, file names) on
// its console: a terminal gets control bytes in a visible form, so neither a
// header nor a name can drive the terminal; a file or pipe gets the bytes as
// they are.
#pragma once

#include <string>
#include <string_view>

namespace amendo {

enum class ConsoleKind { FileOrPipe, Terminal };

// A text as shown on a terminal: a byte 1 to 31 other than tab as ^ and the
// byte plus 64, byte 127 as ^?, every other byte unchanged.
std::string ShownOnTerminal(std::string_view text);

// The text as shown on a console of `kind`.
inline std::string ShownOn(ConsoleKind kind, std::string_view text) {
    return kind == ConsoleKind::Terminal ? ShownOnTerminal(text) : std::string(text);
}

}  // namespace amendo
