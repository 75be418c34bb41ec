// Restoring the identifier whose first letter the converters drop, and the
// comment lines that replace the box comment.
#pragma once

#include <string>
#include <string_view>

#include "fatal_error.h"

namespace amendo {

// Only A to Z change; every other byte stays.
std::string LowerCased(std::string_view text);

// The input name without its first and its last two characters, lower-cased:
// PIC.H gives ic, the stem a converter writes for pic.h. A name shorter than
// three characters has no key and throws FatalError "Illegal function call".
std::string SearchKey(std::string_view inputName);

// The first two characters of the output name, lower-cased.
std::string RepairPrefix(std::string_view outputName);

// At the leftmost occurrence of `key`, replaces the key's first byte by `prefix`
// and puts the result in `repaired`. Returns whether the key occurs; an empty
// key never does. The comparison is exact: a lower-case key finds only lower case.
bool RepairLine(std::string_view line, std::string_view key, std::string_view prefix,
                std::string& repaired);

inline constexpr int kCommentLineCount = 4;

// Comment line n (1 to 4) that replaces line n of the header.
std::string CommentLine(int n, std::string_view outputName);

inline constexpr ErrorLocation kShortInputNameLocation{0x1F3A, 0x0A17};

}  // namespace amendo
