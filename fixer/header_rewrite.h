// The two-pass rewrite: the comment pass copies the input into the temporary
// file with the box comment replaced, and only then the repair pass writes the
// output from it, so a header can be rewritten in place.
#pragma once

#include <ostream>
#include <string_view>

#include "command_text.h"
#include "text_lines.h"

namespace amendo {

inline constexpr const char* kTemporaryFileName = "54327643.837";

// Copies every line, putting the four comment lines in place of lines 1 to 4.
void RunCommentPass(LineReader& input, LineWriter& temporary, std::string_view shownOutputName);

// Copies every line, repairing each at the key's leftmost occurrence; every
// repaired line is also shown on the console.
void RunRepairPass(LineReader& temporary, LineWriter& output, std::string_view key,
                   std::string_view prefix, std::ostream& console);

// Rewrites the input header into the output header through the temporary file
// in the current directory, which is deleted at the end. `typed` are the names
// given to the file system, `shown` the upper-cased ones the texts come from.
// Failures throw FatalError and leave the temporary file behind.
void RewriteHeader(const FileNames& typed, const FileNames& shown, std::ostream& console);

}  // namespace amendo
