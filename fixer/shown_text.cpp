#include "shown_text.h"

namespace amendo {

std::string ShownOnTerminal(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b == 127) {
            shown += "^?";
        } else if (b >= 1 && b <= 31 && b != '\t') {
            shown += '^';
            shown += static_cast<char>(b + 64);
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace amendo
