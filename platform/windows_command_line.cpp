#include "platform/windows_command_line.h"

#include <windows.h>

extern "C" {
int _dowildcard = 0;
}

namespace os {

std::string RawCommandLine() {
    const char* line = GetCommandLineA();
    return line ? line : "";
}

bool IsLeadByte(unsigned char byte) {
    return IsDBCSLeadByteEx(GetACP(), byte) != 0;
}

}  // namespace os
