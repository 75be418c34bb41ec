// The closing key wait on the Windows console: polls the console's own input
// ("CONIN$") for a pending key press and leaves it there, so the command
// prompt receives it after the program has ended.
#include "platform/key_wait.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/console_keys.h"
#include "platform/key_events_windows.h"
#include "platform/standard_streams.h"

namespace os {

namespace {

// Resting in WaitForSingleObject lets the console deliver keys while the
// program waits (wine delivers them only then); the handle is signalled while
// events are pending, so with only non-key events pending a plain Sleep rests
// instead.
constexpr DWORD kRestMs = 50;
constexpr DWORD kPendingRestMs = 20;

bool IsExtendedKey(WORD virtualKey, DWORD controlKeys) {
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return true;
    switch (virtualKey) {
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_INSERT:
        case VK_DELETE:
        case VK_DIVIDE:
            return true;
        case VK_RETURN:
            // The keypad's Enter, told apart from the main one.
            return (controlKeys & ENHANCED_KEY) != 0;
        default:
            return false;
    }
}

enum class Poll { KeyPending, NothingPending, OnlyOtherEvents, Failed };

Poll PollConsole(HANDLE conin, std::vector<INPUT_RECORD>& events) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(conin, &count)) return Poll::Failed;
    if (count == 0) return Poll::NothingPending;
    events.resize(count);
    DWORD seen = 0;
    if (!PeekConsoleInputA(conin, events.data(), count, &seen)) return Poll::Failed;
    if (seen == 0) return Poll::NothingPending;
    return HasPendingKeyPress({events.data(), seen}) ? Poll::KeyPending : Poll::OnlyOtherEvents;
}

}  // namespace

bool CountsAsKeyPress(const INPUT_RECORD& event) {
    if (event.EventType != KEY_EVENT) return false;
    const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
    if (!key.bKeyDown) return false;
    return key.uChar.AsciiChar != 0 || IsExtendedKey(key.wVirtualKeyCode, key.dwControlKeyState);
}

bool HasPendingKeyPress(std::span<const INPUT_RECORD> events) {
    return std::any_of(events.begin(), events.end(), CountsAsKeyPress);
}

namespace {

// Without a console to show the program's texts there is nobody to press a
// key, so the wait ends at once; so it does when the console's input cannot be
// opened or read.
void WaitLeavingKeyForShell() {
    if (!IsConsole(Stream::Output)) return;
    const HANDLE conin =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (conin == INVALID_HANDLE_VALUE) return;
    std::vector<INPUT_RECORD> events;
    for (bool waiting = true; waiting;) {
        switch (PollConsole(conin, events)) {
            case Poll::NothingPending:
                waiting = WaitForSingleObject(conin, kRestMs) != WAIT_FAILED;
                break;
            case Poll::OnlyOtherEvents:
                Sleep(kPendingRestMs);
                break;
            case Poll::KeyPending:
            case Poll::Failed:
                waiting = false;
                break;
        }
    }
    CloseHandle(conin);
}

void WaitForFreshKey() {
    // Raw first, so keys hit during the pause are not echoed either.
    RawKeyboard keyboard;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // The pause waits on the console instead of sleeping and drops keys as
    // they come: a console fed from a terminal may take the keys typed
    // meanwhile only while someone waits on it, and would otherwise hand them
    // over after the flush.
    constexpr ULONGLONG kPauseMs = 250;
    const ULONGLONG end = GetTickCount64() + kPauseMs;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        const DWORD waited = WaitForSingleObject(input, static_cast<DWORD>(end - now));
        if (waited == WAIT_OBJECT_0) {
            FlushConsoleInputBuffer(input);
        } else if (waited != WAIT_TIMEOUT) {
            Sleep(static_cast<DWORD>(end - now));
            break;
        }
    }
    FlushConsoleInputBuffer(input);
    NextKey();
}

}  // namespace

void WaitForKey(KeyWait kind) {
    switch (kind) {
        case KeyWait::LeaveKeyForShell:
            WaitLeavingKeyForShell();
            return;
        case KeyWait::TakeFreshKey:
            WaitForFreshKey();
            return;
    }
}

}  // namespace os
