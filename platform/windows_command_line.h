// The command line as Windows hands it over: one string, typed by the user.
// Linking this in also keeps a MinGW runtime built to expand wildcards from
// matching *.pcx against the directory before main: the programs take their
// words from the raw line by their own rules (os::SplitCommandLine).
#pragma once

#include <string>

namespace os {

// The whole command line, program name included, as typed, in the active code
// page: what the classic programs have always seen.
std::string RawCommandLine();

// The same line from its UTF-16 form, in UTF-8: every name the file system
// holds arrives intact whatever the code page, for a program that keeps its
// names in UTF-8 (see UseNameEncoding).
std::string Utf8CommandLine();

// Whether a byte starts a double-byte character in the active code page; the
// byte after it is then part of the same character.
bool IsLeadByte(unsigned char byte);

}  // namespace os
