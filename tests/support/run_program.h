// Runs a built program the way a build script would: its own session with no
// controlling terminal, chosen standard input, captured output and exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
    int exitStatus = -1;    // exit status, or -1 when ended by a signal
    int signal = 0;         // the signal that ended it, or 0
    bool timedOut = false;  // killed because it ran past the time limit
    // The largest resident memory the program held at once, in KiB (the
    // system's accounting of the whole process); 0 where it is not known.
    long peakKib = 0;
};

struct ProgramRun {
    std::string program;            // path of the executable, or a name looked up in PATH
    std::vector<std::string> args;  // arguments after the program name
    std::string workDir;            // empty: the current directory
    std::string stdinBytes;         // fed to standard input, then closed
    bool stdinFromDevNull = true;   // when stdinBytes is empty
    std::chrono::milliseconds timeout{20000};
};

ProgramResult RunProgram(const ProgramRun& run);
// The common case: arguments, a working directory and standard input bytes
// (empty: /dev/null).
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir = "", const std::string& stdinBytes = "");

// Path of a program built next to the tests; set by CMake through the
// environment variable LUMI_BIN_DIR or the compile definition of the same name.
// LUMI_PROGRAM_SUFFIX (".exe" for a Windows build) is appended to the name.
std::string BuiltProgram(const std::string& name);

// The program that runs the built programs, from LUMI_PROGRAM_RUNNER ("wine"
// for the .exe files of a Windows build); empty when they run natively.
std::string ProgramRunner();
// Whether the built programs are Windows programs run through a runner.
bool RunsWindowsPrograms();

// Runs a built program by name (see BuiltProgram), through the runner when
// one is set.
ProgramResult RunBuiltProgram(const std::string& name, const std::vector<std::string>& args,
                              const std::string& workDir = "", const std::string& stdinBytes = "");

// Now and then wine fails to start a program at all: the new process finds
// the address of the shared user data taken and ends at once with status 1
// (125 from a launcher whose CreateProcess failed), printing only
// "wine: failed to map the shared user data" on its standard error (shown
// because the runs here keep wine's err:virtual messages on). Such a run
// never reached the program, so the helpers here start it again; whatever
// the program itself does is never retried.
bool WineFailedToStart(int exitStatus, const std::string& err);
// Whether `program` (a name or a path) is the runner.
bool StartsTheRunner(const std::string& program);
// In a child about to start the runner: keeps wine's err:virtual messages on,
// so a failed start can be recognised.
void KeepWineStartFailuresVisible();

// Whether CR LF ends every line of `text`: the Windows console's line break,
// redirected output included.
bool EveryLineEndIsCrLf(const std::string& text);

// `text` with every `from` replaced by `to`: a header written under another
// name (the names in it are made from the output's name).
std::string WithStem(const std::string& text, const std::string& from, const std::string& to);

// When the tests run as root, which writes to read-only files and
// directories anyway, turns `run` into the same run as the ordinary user
// nobody (setpriv). False when that cannot be done; the test then skips.
bool AsOrdinaryUser(ProgramRun& run);

// Starts a built program by name (through the runner when one is set) in
// `workDir` without waiting for it: in a session of its own, no signal
// ignored or blocked, its standard streams on /dev/null (standard error,
// under a runner, into a file that WaitForDetached reads). `inChild` runs in
// the child just before the program starts.
pid_t StartDetached(const std::string& name, const std::vector<std::string>& args,
                    const std::string& workDir, const std::function<void()>& inChild = {});
// The run StartDetached began as `pid` (or the process started again for
// it) gets `sig`.
void SignalDetached(pid_t pid, int sig);
// Stops that run and returns once it is stopped or has ended (it is left to
// be reaped). kill() only asks: a run on another processor goes on for a
// moment, long enough under load to finish a write or a rename.
void StopDetached(pid_t pid);
// Whether that run has ended, with its wait status, without waiting. A run
// that wine failed to start is started again (no signal sent to the failed
// one reaches it) and counts as running.
bool DetachedEnded(pid_t pid, int& status);
// Waits for the run and returns its wait status.
int WaitForDetached(pid_t pid);
// As WaitForDetached, at most `limit`; false when it was still running then
// (it is killed).
bool WaitForDetached(pid_t pid, std::chrono::milliseconds limit, int& status);

// Skips the current test when the built programs are Windows programs run
// through a runner, saying why the case cannot run against them.
#define LUMI_SKIP_FOR_WINDOWS_PROGRAMS(why)   \
    if (::testsupport::RunsWindowsPrograms()) \
    GTEST_SKIP() << "not run against the Windows programs: " << (why)

// Text as a Linux program prints it: CR LF, the Windows console's line break,
// as LF.
std::string WithLfLineEnds(const std::string& text);

// A fresh scratch directory under the system's temporary directory, removed
// when the object goes out of scope.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in `dir` (without . and ..), sorted.
std::vector<std::string> DirectoryEntries(const std::string& dir);

}  // namespace testsupport
