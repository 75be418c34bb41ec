// The key that one console input event gives NextKey: one per key-down event,
// however long the key is held; an empty text for a key without a character
// (a function or cursor key), which is a key but never an answer; nothing for
// a modifier pressed alone (Shift, Ctrl, Alt, the lock keys) or for key-up,
// mouse, focus, menu and window-size events.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace os {

std::optional<std::string> KeyFromEvent(const INPUT_RECORD& event);

}  // namespace os
