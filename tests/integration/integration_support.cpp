#include "integration_support.h"

#include <fcntl.h>

#include <filesystem>
#include <stdexcept>

#include "pty_session.h"

namespace integration {

namespace fs = std::filesystem;

std::string Installed(const std::string& relative) {
    return std::string(LUMI_INSTALLED) + "/" + relative;
}

std::string SampleImage() {
    return std::string(LUMI_PROJECT_DIR) + "/samples/ship.pcx";
}

void CopyExample(const std::string& example, const std::string& to) {
    fs::copy(std::string(LUMI_EXAMPLES_DIR) + "/" + example, to, fs::copy_options::recursive);
}

std::string ReferenceHeader(const std::string& program, const std::string& image,
                            const std::string& name, bool fix) {
    testsupport::ScratchDir dir;
    auto conversion = RunDetached(Installed("bin/" + program), {image, "./" + name}, dir.path());
    if (conversion.exitStatus != 0)
        throw std::runtime_error(program + " failed on " + image + ": " + conversion.err);
    if (fix) {
        auto rewrite = RunDetached(Installed("bin/amendo"), {name, name}, dir.path());
        if (rewrite.exitStatus != 0)
            throw std::runtime_error("amendo failed on " + name + ": " + rewrite.out);
    }
    return testsupport::ReadFileBytes(dir / name);
}

TerminalRun RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                          const std::string& workDir, std::chrono::seconds limit) {
    testsupport::PtyOptions options;
    options.workDir = workDir;
    testsupport::PtySession session(program, args, options);
    TerminalRun run;
    run.exitStatus = session.WaitForExit(limit);
    run.finished = run.exitStatus != -1 || session.TerminatingSignal() != 0;
    run.output = session.Output();
    return run;
}

testsupport::ProgramResult RunDetached(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const std::string& workDir) {
    testsupport::ProgramRun run;
    run.program = program;
    run.args = args;
    run.workDir = workDir;
    run.timeout = std::chrono::seconds(120);
    return testsupport::RunProgram(run);
}

long long ModifiedTime(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

void Touch(const std::string& path) {
    if (utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0)
        throw std::runtime_error("cannot touch " + path);
}

std::string Unwrapped(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r';
        if (!blank || (!out.empty() && out.back() != ' ')) out += blank ? ' ' : c;
    }
    return out;
}

int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace integration
