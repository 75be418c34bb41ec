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

// Where line `lineNumber` (counted from 1 as the repair pass reads it) is
// repaired, or npos. Line 1, the comment line naming the header, is repaired
// at the key's leftmost occurrence anywhere. Lines 2 to 4 are amendo's own
// fixed texts and never repaired. From line 5 on only an identifier the
// converters wrote qualifies: the key as a whole word followed directly by
// _WIDTH, _HEIGHT, Data or Palette, so code, numbers and names that merely
// contain the key stay as they are, and a repaired name is not repaired again.
// An empty key never matches; letter case is compared exactly.
std::size_t RepairPosition(std::string_view line, long lineNumber, std::string_view key);

// Repairs `line` at RepairPosition: the key's first byte becomes `prefix`.
// Puts the result in `repaired` and returns true, or returns false and leaves
// `repaired` alone when the line has no such position.
bool RepairLine(std::string_view line, long lineNumber, std::string_view key,
                std::string_view prefix, std::string& repaired);

inline constexpr int kCommentLineCount = 4;

// Comment line n (1 to 4) that replaces line n of the header.
std::string CommentLine(int n, std::string_view outputName);

}  // namespace amendo
