// The two-pass rewrite: the comment pass copies the input into the temporary
// file with the box comment replaced, and only then the repair pass writes the
// output from it, so a header can be rewritten in place.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "command_text.h"
#include "shown_text.h"
#include "text_lines.h"

namespace amendo {

inline constexpr const char* kTemporaryFileName = "54327643.837";

// Copies every line, putting the four comment lines in place of lines 1 to 4.
void RunCommentPass(LineReader& input, LineWriter& temporary, std::string_view outputName);

// Copies every line, repairing them where RepairPositions gives places; every
// repaired line is also shown on the console.
void RunRepairPass(LineReader& temporary, LineWriter& output, std::string_view key,
                   std::string_view prefix, std::ostream& console,
                   ConsoleKind consoleKind = ConsoleKind::FileOrPipe);

// Rewrites the input header into the output header through the temporary file
// in the current directory, which is deleted at the end; the output is
// replaced as a whole once complete. The names are given to the file system
// as they are; the texts derived from them do not depend on letter case.
// Failures throw FatalError and leave the temporary file behind.
void RewriteHeader(const FileNames& names, std::ostream& console,
                   ConsoleKind consoleKind = ConsoleKind::FileOrPipe);

}  // namespace amendo
