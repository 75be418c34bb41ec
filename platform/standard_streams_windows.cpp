#include "platform/standard_streams.h"

#include <windows.h>

#include "platform/console_windows.h"

namespace os {

void EnsureStandardStreamsOpen() {}

bool IsConsole(void* handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

bool StandardInputIsConsole() {
    return IsConsole(GetStdHandle(STD_INPUT_HANDLE));
}

bool StandardOutputIsConsole() {
    return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace os
