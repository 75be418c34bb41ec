// The command line as Windows hands it over: one string, typed by the user.
// Linking this in also keeps a MinGW runtime built to expand wildcards from
// matching *.pcx against the directory before main: the programs take their
// words from the raw line by their own rules.
#pragma once

#include <string>

namespace os {

// The whole command line, program name included, as typed.
std::string RawCommandLine();

// Whether a byte starts a double-byte character in the active code page; the
// byte after it is then part of the same character.
bool IsLeadByte(unsigned char byte);

}  // namespace os
