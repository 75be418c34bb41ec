#include "platform/console_keys.h"

#include <windows.h>

#include "platform/console_keys_windows.h"
#include "platform/ending_signals.h"
#include "platform/standard_streams_windows.h"

namespace os {

namespace {

// Shared with the control handler, which the system runs on a thread of its
// own; hence plain globals set before the handler can see them.
HANDLE g_keyboard = INVALID_HANDLE_VALUE;
DWORD g_savedMode = 0;
volatile LONG g_keyboardIsRaw = 0;

void RestoreKeyboard() {
    if (InterlockedExchange(&g_keyboardIsRaw, 0) != 0) SetConsoleMode(g_keyboard, g_savedMode);
}

// Pressed alone these give no key: they only change what the next key means.
bool IsModifierOnly(WORD virtualKey) {
    switch (virtualKey) {
        case VK_SHIFT:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_CONTROL:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_MENU:
        case VK_LMENU:
        case VK_RMENU:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

std::optional<std::string> NextConsoleKey(HANDLE keyboard) {
    for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputA(keyboard, &record, 1, &got)) return std::nullopt;
        if (got != 1) continue;
        if (std::optional<std::string> key = KeyFromEvent(record)) return key;
    }
}

// Redirected input is taken byte by byte, untranslated: a CR is a key of its own.
std::optional<std::string> NextInputByte(HANDLE input) {
    char byte = 0;
    DWORD got = 0;
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::nullopt;
    if (!ReadFile(input, &byte, 1, &got, nullptr) || got != 1) return std::nullopt;
    return std::string(1, byte);
}

}  // namespace

std::optional<std::string> KeyFromEvent(const INPUT_RECORD& event) {
    if (event.EventType != KEY_EVENT) return std::nullopt;
    const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
    if (!key.bKeyDown || IsModifierOnly(key.wVirtualKeyCode)) return std::nullopt;
    if (key.uChar.AsciiChar == 0) return std::string();
    return std::string(1, key.uChar.AsciiChar);
}

// Ctrl-C, Ctrl-Break, closing the window, logging off and shutting down all
// end the process; the platform's handler removes an incomplete new output
// file and gives the console its mode back first.
void PrepareKeyboardForEndingSignals() {
    PrepareForEndingSignals();
    RestoreOnEndingSignal(RestoreKeyboard);
}

void ClearScreen(std::ostream& console) {
    const HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsConsoleHandle(screen)) return;
    console.flush();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD home{0, 0};
    DWORD written = 0;
    FillConsoleOutputCharacterA(screen, ' ', cells, home, &written);
    FillConsoleOutputAttribute(screen, info.wAttributes, cells, home, &written);
    SetConsoleCursorPosition(screen, home);
}

RawKeyboard::RawKeyboard() {
    const HANDLE keyboard = GetStdHandle(STD_INPUT_HANDLE);
    if (g_keyboardIsRaw || !IsConsoleHandle(keyboard)) return;
    DWORD mode = 0;
    if (!GetConsoleMode(keyboard, &mode)) return;
    g_keyboard = keyboard;
    g_savedMode = mode;
    // Processed input stays on, so Ctrl-C still ends the program; the control
    // handler puts the mode back first.
    const DWORD raw = (mode | ENABLE_PROCESSED_INPUT) & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    InterlockedExchange(&g_keyboardIsRaw, 1);
    // The input buffer is left alone: keys typed before the question are answers too.
    if (!SetConsoleMode(keyboard, raw)) InterlockedExchange(&g_keyboardIsRaw, 0);
}

RawKeyboard::~RawKeyboard() {
    RestoreKeyboard();
}

std::optional<std::string> NextKey() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (IsConsoleHandle(input)) return NextConsoleKey(input);
    return NextInputByte(input);
}

}  // namespace os
