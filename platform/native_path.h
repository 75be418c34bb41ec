// Names as the system's file calls take them, for a program that keeps every
// name in UTF-8 on Windows too (taking its command line there in UTF-16 and
// converting it), so that what it writes of a name is the same bytes on every
// platform; the system's form is made here, at the last step before a file
// call.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace os {

// Makes UTF-8 the encoding of every name the process hands to the platform
// library (its output replacement and ending-signal registry), as it is of
// the names given here. Called once at the start, before any file is named; on
// POSIX names are bytes and there is nothing to do.
void TakeNamesInUtf8();

// On Windows: the UTF-16 name, in the long form "\\?\C:\..." when its full
// path is too long for the ordinary calls, so there is no length limit, as on
// Linux. Elsewhere the bytes as they are.
std::filesystem::path NativePath(const std::string& name);

enum class EntryType { Missing, Directory, Other };

// What the name refers to (through symbolic links); `error` is set when that
// cannot be told.
EntryType EntryAt(const std::string& name, std::error_code& error);

// Whether the name reaches a file on disk, whose content can be read back and
// compared: not a directory, a device, a pipe or an open descriptor named by
// path (/dev/stdout), whose file is not the output's own.
bool IsComparableFile(const std::string& name);

}  // namespace os
