// Runs a built program the way a build script would: its own session with no
// controlling terminal, chosen standard input, captured output and exit status.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct ProgramResult {
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
    int exitStatus = -1;    // exit status, or -1 when ended by a signal
    int signal = 0;         // the signal that ended it, or 0
    bool timedOut = false;  // killed because it ran past the time limit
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
