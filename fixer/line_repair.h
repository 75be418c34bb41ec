// Restoring the identifier whose first letter the converters drop, and the
// comment lines that replace the box comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fatal_error.h"
#include "graphics/classic_header.h"
#include "platform/host_system.h"

namespace amendo {

// Only A to Z change; every other byte stays.
std::string LowerCased(std::string_view text);

// Which bytes end a directory name in a path given on the command line.
enum class PathStyle {
    Posix,    // the slash
    Windows,  // the slash, the backslash, and the colon of a drive (c:pic.h)
};

inline constexpr PathStyle kHostPathStyle =
    os::kSystem == os::System::Windows ? PathStyle::Windows : PathStyle::Posix;

// The file-name part of a path: what follows its last directory separator.
// The converters name a header after its file name, never its directories, so
// the texts amendo derives from a name come from that part alone.
std::string_view FileNamePart(std::string_view path, PathStyle style = kHostPathStyle);

// The input's file name without its first and its last two characters,
// lower-cased: PIC.H and gfx/pic.h give ic, the stem a converter writes for
// pic.h. A file name shorter than three characters has no key and throws
// FatalError "Illegal function call".
std::string SearchKey(std::string_view inputName, PathStyle style = kHostPathStyle);

// The first two characters of the output's file name, lower-cased.
std::string RepairPrefix(std::string_view outputName, PathStyle style = kHostPathStyle);

// The stem the repaired names begin with: the key with its first byte
// replaced by the prefix. Empty for an empty key, which repairs nothing.
std::string RepairedStem(std::string_view key, std::string_view prefix);

// Whether a stem makes valid C identifiers: [A-Za-z_][A-Za-z0-9_]* in ASCII.
bool IsIdentifierStem(std::string_view stem);

inline constexpr int kCommentLineCount = graphics::classic_header::kCommentLineCount;

// Where line `lineNumber` (counted from 1 as the repair pass reads it) is
// repaired, left to right; empty when nowhere. Line 1, the comment line
// naming the header, is repaired once, at the key's leftmost occurrence
// anywhere. Lines 2 to 4 are amendo's own fixed texts and never repaired.
// From line 5 on every identifier the converters wrote is repaired: the key
// as a whole word followed directly by _WIDTH, _HEIGHT, Data or Palette, so
// code, numbers and names that merely contain the key stay as they are, and a
// repaired name is not repaired again (running amendo on its own output
// changes nothing). An empty key never matches; letter case is compared
// exactly.
std::vector<std::size_t> RepairPositions(std::string_view line, long lineNumber,
                                         std::string_view key);

// Repairs `line` at every RepairPositions place: the key's first byte becomes
// `prefix`. Puts the result in `repaired` and returns true, or returns false
// and leaves `repaired` alone when the line has no such place.
bool RepairLine(std::string_view line, long lineNumber, std::string_view key,
                std::string_view prefix, std::string& repaired);

// Comment line n (1 to 4) that replaces line n of the header; line 1 names
// the output's file name without its first character, as the box comment
// names the stem.
std::string CommentLine(int n, std::string_view outputName, PathStyle style = kHostPathStyle);

}  // namespace amendo
