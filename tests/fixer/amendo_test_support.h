// Helpers shared by the tests that run the built amendo: real input headers
// made by lumicast from pictures of the project's PCX writer, and amendo's
// texts (amendo_texts.h).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "amendo_texts.h"
#include "pcx_encode.h"
#include "run_program.h"

namespace amendo_test {

// When the tests run as root, which writes to read-only files and
// directories anyway, turns `run` into the same run as the ordinary user
// nobody. False when that cannot be done; the test is then skipped.
inline bool AsOrdinaryUser(testsupport::ProgramRun& run) {
    if (geteuid() != 0) return true;
    if (access("/usr/bin/setpriv", X_OK) != 0) return false;
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     run.program};
    args.insert(args.end(), run.args.begin(), run.args.end());
    run.program = "/usr/bin/setpriv";
    run.args = args;
    return true;
}

// Names of files that the output's replacement left in `dir`.
inline std::vector<std::string> LeftoverNewFiles(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".lumi-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// A name as amendo is given it, as a path for the test to look at: on Windows
// a backslash separates directories.
inline std::string OnDisk(std::string name) {
    if (testsupport::RunsWindowsPrograms()) {
        for (char& c : name)
            if (c == '\\') c = '/';
    }
    return name;
}

// Writes a width x height picture as PCX with the project's own encoder and
// has lumicast turn it into a header written to `madeAs` (relative to `dir`);
// returns its bytes.
inline std::string MakeLumicastHeader(const std::string& dir, const std::string& madeAs, int width,
                                      int height) {
    pcxtools::Picture picture;
    picture.width = width;
    picture.height = height;
    // Neighbouring pixels differ, so the data rows hold varied words.
    for (int i = 0; i < width * height; ++i)
        picture.pixels.push_back(static_cast<std::uint8_t>((i * 7) % 240));
    for (int k = 0; k < 256; ++k) {
        picture.palette[3 * k] = static_cast<std::uint8_t>(k);
        picture.palette[3 * k + 1] = static_cast<std::uint8_t>(k * 3 % 256);
        picture.palette[3 * k + 2] = static_cast<std::uint8_t>(k * 5 % 256);
    }
    testsupport::WriteFileBytes(dir + "/picture.pcx", pcxtools::EncodePcx(picture));
    testsupport::ProgramResult made =
        testsupport::RunBuiltProgram("lumicast", {"picture.pcx", madeAs}, dir);
    if (made.exitStatus != 0) ADD_FAILURE() << "lumicast failed: " << made.out;
    std::string header = testsupport::ReadFileBytes(dir + "/" + OnDisk(madeAs));
    std::remove((dir + "/picture.pcx").c_str());
    return header;
}

// The Windows console's line break is CR LF, redirected output included.
inline bool EveryLineEndIsCrLf(const std::string& text) {
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        if (i == 0 || text[i - 1] != '\r' || (i >= 2 && text[i - 2] == '\r')) return false;
    return true;
}

// Starts amendo.exe of a Windows build with exactly `line` as its whole
// command line, program name included, through the launcher; its console
// text, checked for CR LF, comes back with LF line ends.
inline testsupport::ProgramResult RunAmendoLine(const std::string& dir, const std::string& line,
                                                const std::string& stdinBytes = "") {
    testsupport::ScratchDir lineDir;
    testsupport::WriteFileBytes(lineDir / "line", line);
    testsupport::ProgramRun run;
    run.workDir = dir;
    run.stdinBytes = stdinBytes;
    run.program = testsupport::ProgramRunner();
    run.args = {testsupport::BuiltProgram("launch"), testsupport::BuiltProgram("amendo"),
                lineDir / "line"};
    testsupport::ProgramResult result = testsupport::RunProgram(run);
    EXPECT_TRUE(EveryLineEndIsCrLf(result.out)) << result.out;
    result.out = testsupport::WithLfLineEnds(result.out);
    return result;
}

// Runs the built amendo with `args` as its command tail. Against a Windows
// build the tail reaches amendo.exe exactly as a command prompt hands it over,
// the words joined by single blanks (an empty word is two blanks in a row),
// through the launcher rather than the runner's own quoting of arguments; its
// console text, checked for CR LF, comes back with LF line ends.
inline testsupport::ProgramResult RunAmendo(const std::string& dir,
                                            const std::vector<std::string>& args,
                                            const std::string& stdinBytes = "") {
    testsupport::ProgramRun run;
    run.workDir = dir;
    run.stdinBytes = stdinBytes;
    if (!testsupport::RunsWindowsPrograms()) {
        run.program = testsupport::BuiltProgram("amendo");
        run.args = args;
        return testsupport::RunProgram(run);
    }
    std::string line = "amendo";
    for (const auto& word : args) line += " " + word;
    return RunAmendoLine(dir, line, stdinBytes);
}

// Starts amendo on `name` in `dir` without waiting for it, detached from any
// terminal and with all three standard streams on /dev/null, so a test can
// run several at once or kill one midway.
inline pid_t StartAmendo(const std::string& dir, const std::string& name) {
    const std::string program = testsupport::BuiltProgram("amendo");
    const std::string runner = testsupport::ProgramRunner();
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (chdir(dir.c_str()) != 0) _exit(126);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        if (runner.empty()) {
            execl(program.c_str(), program.c_str(), name.c_str(), static_cast<char*>(nullptr));
        } else {
            execlp(runner.c_str(), runner.c_str(), program.c_str(), name.c_str(),
                   static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    return pid;
}

}  // namespace amendo_test
