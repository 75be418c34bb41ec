// Control characters shown in caret notation, so that text from outside (a
// file name, a header line, a word of an option file) cannot break or rewrite
// the lines on a terminal: a line feed shows as ^J, an escape as ^[.
#pragma once

#include <string>
#include <string_view>

namespace graphics {

// `text` with each control byte (0 to 31) that is not in `shownAsIs` as ^ and
// the byte plus 64 (^@ to ^_), byte 127 as ^?, every other byte unchanged.
// Each program names the bytes it leaves alone: amendo a tab and a NUL, the
// converters a NUL, lumi none.
inline std::string InCaretNotation(std::string_view text, std::string_view shownAsIs = {}) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 127) {
            shown += "^?";
        } else if (byte <= 31 && shownAsIs.find(c) == std::string_view::npos) {
            shown += '^';
            shown += static_cast<char>(byte + 64);
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace graphics
