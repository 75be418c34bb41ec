// Test tool: holds wine's desktop up for a whole test run.
//   desktop_keeper.exe    prints "desktop ready" once the desktop is up, then
//                         waits until it is ended
// wine's console turns a typed letter into a key event through the keyboard
// layout, which needs wine's desktop process. wine starts that process for the
// first program that needs it and ends it again once no program is left; each
// such start waits about ten seconds for a service that never answers, and the
// console takes no key meanwhile. Other programs wait for such starts too:
// 1,000 interrupted runs as in the Ctrl-C test took 15 s with a desktop up and
// more than eight minutes without. Started before the tests and ended after
// them, this program keeps one desktop up, so every program finds it ready.
#include <windows.h>

#include <cstdio>

int main() {
    // The console's own first call for a letter: it starts the desktop and
    // returns once the desktop is up.
    VkKeyScanW(L'k');
    std::puts("desktop ready");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
