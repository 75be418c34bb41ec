// Which console input events count as a pending key press for the closing key
// wait: a key-down event with a character, or one of the keys that the console
// turns into an extended key code (function keys, cursor and editing keys, the
// keypad's Enter and slash). Modifier keys alone, key-up, mouse, focus, menu
// and window-size events never count.
#pragma once

#include <windows.h>

#include <span>

namespace os {

bool CountsAsKeyPress(const INPUT_RECORD& event);
bool HasPendingKeyPress(std::span<const INPUT_RECORD> events);

}  // namespace os
