// Starts a program on a fresh pseudo-terminal that becomes its controlling
// terminal, so console behaviour (key waits, questions, screen clear) can be
// driven the way a user at a terminal drives it. A program that wine failed
// to start (see WineFailedToStart) is started again on a fresh terminal.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct PtyOptions {
    std::string workDir;     // empty: the current directory
    std::string stdinFile;   // non-empty: standard input comes from this file
    std::string stdoutFile;  // non-empty: standard output goes to this file
};

class PtySession {
  public:
    PtySession(const std::string& program, const std::vector<std::string>& args,
               const PtyOptions& options = {});
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads terminal output until it holds `needle`; returns whether it did.
    bool WaitForOutput(const std::string& needle,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Everything the program has written to the terminal so far.
    const std::string& Output();
    // Types bytes at the keyboard.
    void Type(const std::string& bytes);
    // Whether the program is still running after `settle` has passed.
    bool StillRunningAfter(std::chrono::milliseconds settle);
    // Waits for the program to end; returns its exit status, or -1 on timeout
    // or when a signal ended it (see TerminatingSignal).
    int WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    int TerminatingSignal() const { return signal_; }
    void SendSignal(int sig);

    // The terminal's settings as the program currently leaves them.
    termios Settings() const;
    // The settings of the fresh terminal, before the program could change them.
    const termios& InitialSettings() const { return initial_; }
    // Waits until the terminal's settings are `wanted` (the program has
    // reached the point where it sets them); returns whether they were.
    bool WaitForSettings(const std::function<bool(const termios&)>& wanted,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Bytes still waiting in the terminal's input queue (typed but never read).
    std::string UnreadInput();

  private:
    void Spawn(const std::string& program, const std::vector<std::string>& args,
               const PtyOptions& options);
    void Close();
    void Pump(std::chrono::milliseconds timeout);

    int master_ = -1;
    int slave_ = -1;  // held open so input typed but unread survives the program
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
    int signal_ = 0;
    std::string output_;
    termios initial_{};
};

}  // namespace testsupport
