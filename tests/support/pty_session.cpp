/*
 * Runs a program on a pseudo-terminal and lets a test type at it, read what it shows and inspect
 * the terminal's settings. Spawn opens both sides of the terminal and forks. The parent keeps both
 * descriptors, while the child makes its side the controlling terminal and executes the program.
 * Nothing reads in the background: output reaches output_ when Pump runs, so the waiting methods
 * call it between their checks. WaitForExit reaps the child and records the result that later
 * calls reuse.
 */
#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "run_program.h"

namespace testsupport {

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args,
                       const PtyOptions& options) {
    Spawn(program, args, options);
    if (!StartsTheRunner(program)) return;
    // A program that wine failed to start ends at once with the signature on
    // the terminal (see WineFailedToStart), before any output of the program
    // or its console; it is started again on a fresh terminal.
    for (int attempt = 1; attempt < 4; ++attempt) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // WaitForExit returns -1 both for a running program and for one ended by a signal, so
        // exited_ is tested as well. The wait stops at the first output, at the end of the program
        // or after 20 seconds.
        while (output_.empty() && WaitForExit(std::chrono::milliseconds(0)) == -1 && !exited_ &&
               std::chrono::steady_clock::now() < deadline)
            Pump(std::chrono::milliseconds(20));
        if (!exited_) {
            // Its first output: give a failing start the moment it needs to end.
            WaitForExit(std::chrono::milliseconds(50));
        }
        if (!exited_ || !WineFailedToStart(status_, output_)) return;
        Close();
        Spawn(program, args, options);
    }
}

// Returns the session to its unstarted state, which lets the constructor call Spawn again. A child
// already reaped by WaitForExit is neither signalled nor waited for, as its pid may by then belong
// to another process.
void PtySession::Close() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
    pid_ = -1;
    exited_ = false;
    status_ = -1;
    signal_ = 0;
    output_.clear();
}

void PtySession::Spawn(const std::string& program, const std::vector<std::string>& args,
                       const PtyOptions& options) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    std::string slaveName = ptsname(master_);
    slave_ = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("cannot open the terminal side");
    // Read before the fork, so these settings cannot include a change made by the program.
    if (tcgetattr(slave_, &initial_) != 0) throw std::runtime_error("tcgetattr failed");
    const bool underRunner = StartsTheRunner(program);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // Only a session leader without a terminal can acquire a controlling one, so this must
        // come before the open and the ioctl.
        setsid();
        int tty = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
        if (tty < 0) _exit(126);
#ifdef TIOCSCTTY
        ioctl(tty, TIOCSCTTY, 0);
#endif
        int in = tty, out = tty;
        // Both redirection files are opened before chdir, so relative paths are resolved against
        // the test's directory, not workDir. Standard error stays on the terminal even when the
        // other two are redirected.
        if (!options.stdinFile.empty()) in = open(options.stdinFile.c_str(), O_RDONLY);
        if (!options.stdoutFile.empty())
            out = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(tty, 2);
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
        // Drops the inherited copies of both terminal sides and the now duplicated descriptors,
        // leaving the program its three standard streams.
        for (int fd = 3; fd < 256; ++fd) close(fd);
        if (underRunner) KeepWineStartFailuresVisible();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does no PATH search. Status 127 means the exec failed, 126 that an earlier setup
        // step did.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // Pump reads until nothing is left; on a blocking descriptor its last read would hang.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    Close();
}

// Waits at most once, for the first bytes, then takes whatever is ready without waiting further.
void PtySession::Pump(std::chrono::milliseconds timeout) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return;
    char buf[4096];
    for (;;) {
        ssize_t got = read(master_, buf, sizeof buf);
        if (got <= 0) break;
        output_.append(buf, static_cast<size_t>(got));
    }
}

// Searches everything collected since the start, so text that arrived before the call also
// matches. The end of the program does not cut the wait short.
bool PtySession::WaitForOutput(const std::string& needle, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find(needle) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        Pump(std::min(left, std::chrono::milliseconds(50)));
    }
    return true;
}

const std::string& PtySession::Output() {
    Pump(std::chrono::milliseconds(0));
    return output_;
}

// The bytes pass through the terminal's input handling, so a control character such as Ctrl-C can
// raise a signal while the settings allow it.
void PtySession::Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot type at the terminal");
}

bool PtySession::StillRunningAfter(std::chrono::milliseconds settle) {
    auto deadline = std::chrono::steady_clock::now() + settle;
    while (std::chrono::steady_clock::now() < deadline) {
        // Reading during the wait also keeps a talkative program from blocking on a full terminal.
        Pump(std::chrono::milliseconds(20));
        if (WaitForExit(std::chrono::milliseconds(0)) != -1 || exited_) return false;
    }
    return !exited_;
}

int PtySession::WaitForExit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) return -1;
        Pump(std::chrono::milliseconds(10));
    }
    // Collects what the program wrote just before it ended. For a death by signal status_ is still
    // -1, and signal_ tells it from a timeout.
    Pump(std::chrono::milliseconds(0));
    return status_;
}

void PtySession::SendSignal(int sig) {
    kill(pid_, sig);
}

bool PtySession::WaitForSettings(const std::function<bool(const termios&)>& wanted,
                                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The settings are tested before the deadline, so even a zero timeout checks them once.
    while (!wanted(Settings())) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Pump(std::chrono::milliseconds(5));
    }
    return true;
}

termios PtySession::Settings() const {
    termios t{};
    if (tcgetattr(slave_, &t) != 0) throw std::runtime_error("tcgetattr failed");
    return t;
}

// Takes the bytes out of the queue, so a second call does not return them again.
std::string PtySession::UnreadInput() {
    // Switch our own view of the terminal to raw reads without waiting, so even
    // a partial line that was typed but never read can be collected.
    termios t = Settings();
    termios raw = t;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With both values zero, read returns 0 on an empty queue, which ends the loop below. TCSANOW
    // leaves the queued input in place, where TCSAFLUSH would discard it.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    std::string got;
    char buf[256];
    for (;;) {
        ssize_t n = read(slave_, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    tcsetattr(slave_, TCSANOW, &t);
    return got;
}

}  // namespace testsupport
