// The console probe on Windows for any handle, and the handle of a standard
// stream, for the rest of the platform layer's Windows code.
#pragma once

#include <windows.h>

#include "platform/standard_streams.h"

namespace os {

// Whether a handle is a console: a character device with a console mode.
bool IsConsoleHandle(HANDLE handle);

HANDLE StandardHandle(Stream stream);

}  // namespace os
