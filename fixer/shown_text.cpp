#include "shown_text.h"

#include "graphics/caret_notation.h"

namespace amendo {

std::string ShownOnTerminal(std::string_view text) {
    // A tab lines up the header's columns; a NUL is no terminal command.
    return graphics::InCaretNotation(text, std::string_view("\0\t", 2));
}

}  // namespace amendo
