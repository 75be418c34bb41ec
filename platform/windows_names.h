// Names as the wide Win32 calls take them. Win32 takes names of up to MAX_PATH
// characters unless they come in the long form "\\?\C:\..."; a name whose full
// path is longer is handed over in that form, so there is no length limit, as
// on Linux. Shorter names stay as typed, with the usual name rules (/ for \,
// trailing dots and blanks dropped). Narrow names are in the code page the
// file functions use.
#pragma once

#include <string>

namespace os {

std::wstring Win32Name(const std::string& path);
// A wide name (as the system gives it back) in the file functions' code page.
std::string NarrowName(const std::wstring& name);

}  // namespace os
