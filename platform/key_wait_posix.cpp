#include "platform/key_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/console_keys.h"
#include "platform/ending_signals.h"
#include "platform/standard_streams.h"

namespace os {

namespace {

// Read by the signal handlers; set only while the wait has changed the terminal.
volatile sig_atomic_t gTerminal = -1;
termios gSaved;
termios gWaiting;

void RestoreSavedTerminal() {
    if (gTerminal >= 0) tcsetattr(gTerminal, TCSANOW, &gSaved);
}

void ReapplyWaitingTerminal() {
    if (gTerminal >= 0) tcsetattr(gTerminal, TCSANOW, &gWaiting);
}

// The ending signals are handled for the whole run (they also remove an
// unfinished header); during the wait they set the terminal back as well,
// and so does a stop from the terminal (Ctrl-Z) until the program goes on.
class TerminalGuard {
  public:
    explicit TerminalGuard(int terminal) {
        PrepareForEndingSignals();
        gTerminal = terminal;
        RestoreOnEndingSignal(RestoreSavedTerminal, ReapplyWaitingTerminal);
    }
    ~TerminalGuard() {
        RestoreSavedTerminal();
        RestoreOnEndingSignal(nullptr);
        gTerminal = -1;
    }
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;
};

// Whether a key press waits in the terminal's input, without reading it.
// `terminal` is an open terminal descriptor in non-canonical mode.
bool IsKeyWaiting(int terminal, int timeoutMs) {
    pollfd p{terminal, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        // A hang-up or error also ends the wait: no key can arrive any more.
        return r != 0;
    }
}

void WaitLeavingKeyForShell() {
    // Into a file or a pipe there is nothing on the screen to read.
    if (!IsConsole(Stream::Output)) return;
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) return;
    termios saved;
    // A background job would be stopped for changing the terminal's settings.
    if (tcgetattr(terminal, &saved) != 0 || tcgetpgrp(terminal) != getpgrp()) {
        close(terminal);
        return;
    }
    gSaved = saved;
    gWaiting = saved;
    // Without canonical mode a single key press is input; without echo it is
    // not shown. VMIN 1 makes poll() report it as soon as one byte is there.
    gWaiting.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    gWaiting.c_cc[VMIN] = 1;
    gWaiting.c_cc[VTIME] = 0;
    {
        TerminalGuard guard(terminal);
        if (tcsetattr(terminal, TCSANOW, &gWaiting) == 0) IsKeyWaiting(terminal, -1);
    }
    close(terminal);
}

void WaitForFreshKey() {
    // Raw first, so keys hit during the pause are not echoed either.
    RawKeyboard keyboard;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    tcflush(STDIN_FILENO, TCIFLUSH);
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
