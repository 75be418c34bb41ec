// Shared steps of the integration tests: where the installed tree is, copying
// an example project into a scratch directory, reference headers made by
// running the installed programs by hand, and builds run on a terminal.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "run_program.h"

namespace integration {

// A path inside the tree that the install fixture put in place.
std::string Installed(const std::string& relative);

// The bundled sample picture.
std::string SampleImage();

// Copies the files of tests/integration/<example> into `to`.
void CopyExample(const std::string& example, const std::string& to);

// The header that the installed converter (and amendo, with `fix`) writes when
// run by hand in a directory of its own as `program IMAGE ./NAME`, then
// `amendo NAME NAME`.
std::string ReferenceHeader(const std::string& program, const std::string& image,
                            const std::string& name, bool fix);

struct TerminalRun {
    bool finished = false;  // ended within the time limit
    int exitStatus = -1;
    std::string output;  // everything shown on the terminal
};

// Runs a program on a fresh pseudo-terminal, as a user at a terminal does;
// a run still going after `limit` is killed and reported unfinished.
TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workDir,
                          std::chrono::seconds limit = std::chrono::seconds(60));

// A program run the way a build script runs it, without a terminal, with a
// time limit generous enough for a configure step on a busy machine.
testsupport::ProgramResult RunDetached(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const std::string& workDir = "");

// Modification time in nanoseconds; -1 when the file is missing.
long long ModifiedTime(const std::string& path);
// Sets a file's modification time to now.
void Touch(const std::string& path);

// `text` with each run of blanks and line breaks made one space, for finding
// a message that CMake wrapped across lines.
std::string Unwrapped(const std::string& text);

// How often `needle` occurs in `text`.
int Count(const std::string& text, const std::string& needle);

}  // namespace integration
