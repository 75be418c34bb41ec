// Test tool: holds a file open as an editor or a virus scanner may, sharing
// reading and writing but not deletion, so that renaming over it is refused
// while this runs.
//   hold_open.exe FILE READY   opens FILE, creates READY once it holds it,
//                              then waits to be ended (at most a minute)
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: hold_open FILE READY\n", stderr);
        return 2;
    }
    const HANDLE held = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "hold_open: cannot open %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    const HANDLE ready = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready == INVALID_HANDLE_VALUE) return 1;
    CloseHandle(ready);
    Sleep(60000);
    CloseHandle(held);
    return 0;
}
