#include "platform/windows_command_line.h"

#include <windows.h>

#include "platform/windows_names.h"

extern "C" {
int _dowildcard = 0;
}

namespace os {

std::string RawCommandLine() {
    const char* line = GetCommandLineA();
    return line ? line : "";
}

std::string Utf8CommandLine() {
    const wchar_t* line = GetCommandLineW();
    return NarrowName(line ? line : L"", NameEncoding::Utf8);
}

bool IsLeadByte(unsigned char byte) {
    return IsDBCSLeadByteEx(GetACP(), byte) != 0;
}

}  // namespace os
