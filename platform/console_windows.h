// The console probe on Windows, for any handle.
#pragma once

namespace os {

// Whether a handle is a console: a character device with a console mode.
bool IsConsole(void* handle);

}  // namespace os
