#include "platform/key_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ending_signals.h"

namespace converters {

namespace {

// Read by the signal handlers; set only while the wait has changed the terminal.
volatile sig_atomic_t gTerminal = -1;
termios gSaved;
termios gWaiting;

void RestoreSavedTerminal() {
    if (gTerminal >= 0) tcsetattr(gTerminal, TCSANOW, &gSaved);
}

// Ctrl-Z during the wait: hand the shell a normal terminal while stopped, and
// take it back in waiting mode when continued.
void StopWithTerminalRestored(int) {
    const int savedErrno = errno;
    RestoreSavedTerminal();
    signal(SIGTSTP, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP);
    // Execution resumes here on SIGCONT.
    signal(SIGTSTP, StopWithTerminalRestored);
    if (gTerminal >= 0) tcsetattr(gTerminal, TCSANOW, &gWaiting);
    errno = savedErrno;
}

// The ending requests are handled for the whole run (they also remove an
// unfinished header); during the wait they set the terminal back as well.
class TerminalGuard {
  public:
    explicit TerminalGuard(int terminal) {
        PrepareForEndingRequests();
        RestoreOnEndingRequest(RestoreSavedTerminal);
        struct sigaction action {};
        action.sa_handler = StopWithTerminalRestored;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTSTP, &action, &previousStop_);
        gTerminal = terminal;
    }
    ~TerminalGuard() {
        RestoreSavedTerminal();
        gTerminal = -1;
        sigaction(SIGTSTP, &previousStop_, nullptr);
        RestoreOnEndingRequest(nullptr);
    }
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

  private:
    struct sigaction previousStop_;
};

}  // namespace

bool IsKeyWaiting(int terminal, int timeoutMs) {
    pollfd p{terminal, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, timeoutMs);
        if (r < 0 && errno == EINTR) continue;
        // A hang-up or error also ends the wait: no key can arrive any more.
        return r != 0;
    }
}

void WaitForKey() {
    // Into a file or a pipe there is nothing on the screen to read.
    if (!isatty(STDOUT_FILENO)) return;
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

}  // namespace converters
