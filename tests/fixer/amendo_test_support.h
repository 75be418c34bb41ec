// Helpers shared by the tests that run the built amendo: real input headers
// made by lumicast, amendo's fixed console texts, and CR LF line splitting.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace amendo_test {

inline const std::string kFullBanner =
    "Amendo - lumitile / lumicast .h file fixer\n"
    "by Milo Tarrant [a.k.a. The Copper Newt] - http://newt.example.org/\n"
    "\n"
    "lumicast & lumitile by Velmar - http://velmar.example.org/\n"
    "\n"
    "usage: amendo input.h output.h\n"
    "if output.h is not specified, output.h is the same as input.h\n"
    "\n";

inline const std::string kShortBanner =
    "Amendo - lumitile / lumicast .h file fixer by Milo Tarrant [a.k.a. The Copper Newt].\n"
    "lumicast & lumitile by Velmar.\n"
    "\n"
    "usage: amendo input.h output.h\n"
    "if output.h is not specified, output.h is the same as input.h\n"
    "\n";

inline const std::string kTemporaryName = "54327643.837";

inline std::string FileNameLines(const std::string& in, const std::string& out) {
    return " Input file: " + in + "\nOutput file: " + out + "\n\n";
}

inline std::string Warning(const std::string& name) {
    return "WARNING! this will overwrite " + name + ". Do you wish to continue?\n";
}

inline const std::string kPleaseType = "Please type either y or n.\n";

// Comment lines 2 to 4, the same for every header.
inline const std::vector<std::string> kCommentLines2To4 = {
    "// by Velmar's LUMICAST program",
    "//",
    "// slightly modified by The Copper Newt's AMENDO program :)",
};

// Splits at CR LF; a final piece without CR LF is a line too.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

inline std::string JoinCrLf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Comment lines 2 to 4 as they stand in a file.
inline const std::string kCommentLines2To4CrLf = JoinCrLf(kCommentLines2To4);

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

// Writes a width x height picture as PCX with netpbm and has lumicast turn it
// into a header written to `madeAs` (relative to `dir`); returns its bytes.
inline std::string MakeLumicastHeader(const std::string& dir, const std::string& madeAs, int width,
                                      int height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // At most 240 colours, so any size fits a 256-colour palette.
    for (int i = 0; i < width * height; ++i) {
        int k = (i * 7) % 240;
        ppm += static_cast<char>(k);
        ppm += static_cast<char>(k * 3 % 256);
        ppm += static_cast<char>(k * 5 % 256);
    }
    testsupport::WriteFileBytes(dir + "/picture.ppm", ppm);
    testsupport::ProgramRun toPcx;
    toPcx.program = "/bin/sh";
    toPcx.args = {"-c", "ppmtopcx -8bit picture.ppm > picture.pcx 2>/dev/null"};
    toPcx.workDir = dir;
    testsupport::ProgramResult pcx = testsupport::RunProgram(toPcx);
    if (pcx.exitStatus != 0) ADD_FAILURE() << "ppmtopcx failed";
    testsupport::ProgramRun convert;
    convert.program = testsupport::BuiltProgram("lumicast");
    convert.args = {"picture.pcx", madeAs};
    convert.workDir = dir;
    testsupport::ProgramResult made = testsupport::RunProgram(convert);
    if (made.exitStatus != 0) ADD_FAILURE() << "lumicast failed: " << made.out;
    std::string header = testsupport::ReadFileBytes(dir + "/" + madeAs);
    std::remove((dir + "/picture.ppm").c_str());
    std::remove((dir + "/picture.pcx").c_str());
    return header;
}

inline testsupport::ProgramResult RunAmendo(const std::string& dir,
                                            const std::vector<std::string>& args,
                                            const std::string& stdinBytes = "") {
    testsupport::ProgramRun run;
    run.program = testsupport::BuiltProgram("amendo");
    run.args = args;
    run.workDir = dir;
    run.stdinBytes = stdinBytes;
    return testsupport::RunProgram(run);
}

// Starts amendo on `name` in `dir` without waiting for it, detached from any
// terminal and with all three standard streams on /dev/null, so a test can
// run several at once or kill one midway.
inline pid_t StartAmendo(const std::string& dir, const std::string& name) {
    const std::string program = testsupport::BuiltProgram("amendo");
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        if (chdir(dir.c_str()) != 0) _exit(126);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execl(program.c_str(), program.c_str(), name.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

}  // namespace amendo_test
