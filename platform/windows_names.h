// Names as the wide Win32 calls take them. Win32 takes names of up to MAX_PATH
// characters unless they come in the long form "\\?\C:\..."; a name whose full
// path is longer is handed over in that form, so there is no length limit, as
// on Linux. Shorter names stay as typed, with the usual name rules (/ for \,
// trailing dots and blanks dropped).
#pragma once

#include <string>

namespace os {

// How a program's narrow names are encoded. The classic programs take theirs
// in the code page the file functions use, as they always have; lumi keeps
// every name in UTF-8, so that its messages, symbols and dependency files are
// the same bytes as on Linux and any name the file system holds can be
// reached.
enum class NameEncoding { CodePage, Utf8 };

// The encoding of the narrow names this process hands to the platform layer
// (outputs, the ending-signal registry) and gets back from it (system
// messages, resolved names). The code page unless a program chooses UTF-8 at
// its start, before any file is named.
void UseNameEncoding(NameEncoding encoding);
NameEncoding ProcessNameEncoding();

std::wstring Win32Name(const std::string& path, NameEncoding encoding);
std::wstring Win32Name(const std::string& path);  // in the process's encoding
// A wide name (as the system gives it back) as a narrow one.
std::string NarrowName(const std::wstring& name, NameEncoding encoding);
std::string NarrowName(const std::wstring& name);  // in the process's encoding

}  // namespace os
