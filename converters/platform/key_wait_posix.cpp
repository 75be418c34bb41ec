#include "platform/key_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace converters {

namespace {

// Read by the signal handlers; set only while the wait has changed the terminal.
volatile sig_atomic_t gTerminal = -1;
termios gSaved;
termios gWaiting;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RestoreAndReraise(int sig) {
    if (gTerminal >= 0) tcsetattr(gTerminal, TCSANOW, &gSaved);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Ctrl-Z during the wait: hand the shell a normal terminal while stopped, and
// take it back in waiting mode when continued.
void StopWithTerminalRestored(int) {
    const int savedErrno = errno;
    if (gTerminal >= 0) tcsetattr(gTerminal, TCSANOW, &gSaved);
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

class SignalGuard {
  public:
    SignalGuard() {
        struct sigaction action {};
        action.sa_handler = RestoreAndReraise;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &action, &previous_[i]);
        action.sa_handler = StopWithTerminalRestored;
        sigaction(SIGTSTP, &action, &previousStop_);
    }
    ~SignalGuard() {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &previous_[i], nullptr);
        sigaction(SIGTSTP, &previousStop_, nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

  private:
    struct sigaction previous_[std::size(kEndingSignals)];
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
        SignalGuard guard;
        gTerminal = terminal;
        if (tcsetattr(terminal, TCSANOW, &gWaiting) == 0) IsKeyWaiting(terminal, -1);
        tcsetattr(terminal, TCSANOW, &saved);
        gTerminal = -1;
    }
    close(terminal);
}

}  // namespace converters
