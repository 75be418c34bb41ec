// Test tool: prints the first key press waiting in the console's input, read
// as the command prompt would read it after a program has ended, so a test can
// see that the converters' key wait left the key there.
//   pending_key.exe    prints "pending key: C" and ends with 0, or
//                      "no key pending" after two seconds and ends with 1
#include <windows.h>

#include <cstdio>

int main() {
    const HANDLE conin =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (conin == INVALID_HANDLE_VALUE) {
        std::puts("no console");
        return 2;
    }
    for (int rest = 0; rest < 40; ++rest) {
        DWORD count = 0;
        GetNumberOfConsoleInputEvents(conin, &count);
        for (; count > 0; --count) {
            INPUT_RECORD event;
            DWORD got = 0;
            if (!ReadConsoleInputA(conin, &event, 1, &got) || got == 0) break;
            if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown) {
                std::printf("pending key: %c\n", event.Event.KeyEvent.uChar.AsciiChar);
                return 0;
            }
        }
        WaitForSingleObject(conin, 50);
    }
    std::puts("no key pending");
    return 1;
}
