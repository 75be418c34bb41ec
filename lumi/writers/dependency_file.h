// The dependency file `--depfile` writes, in the Make syntax that compilers
// write with -MD -MF and that both Make and Ninja read:
//   ship.h ship.c: art/ship.png art/ship.lumi
//   art/ship.lumi:
// The second line (as -MP writes) is an empty rule for each prerequisite after
// the first, so Make does not stop when an option file is deleted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumi {

// `path` as GNU Make and Ninja both read it back: a blank as `\ ` (the
// backslashes just before it doubled), `#` as `\#`, `:` as `\:`, `$` as `$$`.
// Throws ConversionError, naming the cause, for what one of them cannot read
// as written: an empty path, a line break or other control character, a tab,
// `;` `|` `=` `%` `*` `?` `[...]` `'` `"` `` ` `` `&` `<` `>` `^`, a leading `~`,
// NAME(MEMBER), a backslash before `#` or `:`, and a final backslash.
std::string EscapeMakePath(std::string_view path);

// The whole file: `targets` depend on `prerequisites`, one rule on one line,
// LF-ended. Throws ConversionError when `targets` is empty.
std::string FormatDependencyFile(const std::vector<std::string>& targets,
                                 const std::vector<std::string>& prerequisites);

}  // namespace lumi
