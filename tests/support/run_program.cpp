#include "run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

namespace {

// How often a run that wine failed to start is started again; such failures
// come about once in a few thousand starts, so more than one in a row means
// something else is wrong.
constexpr int kStartAttempts = 4;

ProgramResult RunOnce(const ProgramRun& run) {
    const bool underRunner = StartsTheRunner(run.program);
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0)
        throw std::runtime_error("pipe failed");

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A new session has no controlling terminal, so /dev/tty cannot be opened.
        setsid();
        if (!run.workDir.empty() && chdir(run.workDir.c_str()) != 0) _exit(126);
        if (run.stdinBytes.empty() && run.stdinFromDevNull) {
            int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, 0);
        } else {
            dup2(inPipe[0], 0);
        }
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
            close(fd);
        if (underRunner) KeepWineStartFailuresVisible();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(run.program.c_str()));
        for (const auto& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(run.program.c_str(), argv.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    signal(SIGPIPE, SIG_IGN);

    ProgramResult result;
    size_t written = 0;
    int inFd = inPipe[1];
    if (run.stdinBytes.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        SetNonBlocking(inFd);
    }
    SetNonBlocking(outPipe[0]);
    SetNonBlocking(errPipe[0]);

    auto deadline = std::chrono::steady_clock::now() + run.timeout;
    bool outOpen = true, errOpen = true;
    char buf[65536];
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, inIdx = -1;
        if (outOpen) fds[outIdx = n++] = {outPipe[0], POLLIN, 0};
        if (errOpen) fds[errIdx = n++] = {errPipe[0], POLLIN, 0};
        if (inFd >= 0) fds[inIdx = n++] = {inFd, POLLOUT, 0};
        poll(fds, n, static_cast<int>(left.count()));
        auto drain = [&](int idx, int fd, std::string& into, bool& open) {
            if (idx < 0 || fds[idx].revents == 0) return;
            ssize_t got = read(fd, buf, sizeof buf);
            if (got > 0)
                into.append(buf, static_cast<size_t>(got));
            else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                open = false;
        };
        drain(outIdx, outPipe[0], result.out, outOpen);
        drain(errIdx, errPipe[0], result.err, errOpen);
        if (inIdx >= 0 && fds[inIdx].revents != 0) {
            ssize_t put =
                write(inFd, run.stdinBytes.data() + written, run.stdinBytes.size() - written);
            if (put > 0) written += static_cast<size_t>(put);
            if (put < 0 && errno != EAGAIN && errno != EINTR) written = run.stdinBytes.size();
            if (written == run.stdinBytes.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) close(inFd);
    close(outPipe[0]);
    close(errPipe[0]);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
#ifdef __APPLE__
    result.peakKib = usage.ru_maxrss / 1024;  // bytes there
#else
    result.peakKib = usage.ru_maxrss;
#endif
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace

bool StartsTheRunner(const std::string& program) {
    const std::string runner = ProgramRunner();
    const auto leaf = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    return !runner.empty() && leaf(program) == leaf(runner);
}

bool WineFailedToStart(int exitStatus, const std::string& err) {
    return (exitStatus == 1 || exitStatus == 125) &&
           err.find("wine: failed to map the shared user data") != std::string::npos;
}

void KeepWineStartFailuresVisible() {
    // Unset, wine shows its err messages anyway.
    if (const char* debug = std::getenv("WINEDEBUG"))
        setenv("WINEDEBUG", (std::string(debug) + ",err+virtual").c_str(), 1);
}

ProgramResult RunProgram(const ProgramRun& run) {
    ProgramResult result = RunOnce(run);
    if (!StartsTheRunner(run.program)) return result;
    for (int attempt = 1;
         attempt < kStartAttempts && WineFailedToStart(result.exitStatus, result.err); ++attempt)
        result = RunOnce(run);
    return result;
}

bool EveryLineEndIsCrLf(const std::string& text) {
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        if (i == 0 || text[i - 1] != '\r' || (i >= 2 && text[i - 2] == '\r')) return false;
    return true;
}

std::string WithStem(const std::string& text, const std::string& from, const std::string& to) {
    std::string out = text;
    for (std::size_t at = out.find(from); at != std::string::npos;
         at = out.find(from, at + to.size()))
        out.replace(at, from.size(), to);
    return out;
}

bool AsOrdinaryUser(ProgramRun& run) {
    if (geteuid() != 0) return true;
    if (access("/usr/bin/setpriv", X_OK) != 0) return false;
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                     run.program};
    args.insert(args.end(), run.args.begin(), run.args.end());
    run.program = "/usr/bin/setpriv";
    run.args = args;
    return true;
}

namespace {

struct DetachedStart {
    std::string name;
    std::vector<std::string> args;
    std::string workDir;
    std::function<void()> inChild;
    std::string errFile;  // standard error under a runner; empty: /dev/null
    pid_t running = -1;   // the process now standing for the run
    int attempts = 1;
};

std::map<pid_t, DetachedStart>& DetachedRuns() {
    static std::map<pid_t, DetachedStart> runs;
    return runs;
}

DetachedStart& DetachedRun(pid_t pid) {
    const auto found = DetachedRuns().find(pid);
    if (found == DetachedRuns().end()) throw std::runtime_error("not a detached run");
    return found->second;
}

pid_t Launch(const DetachedStart& start) {
    const std::string program = BuiltProgram(start.name);
    const std::string runner = ProgramRunner();
    std::vector<std::string> words;
    if (!runner.empty()) words.push_back(runner);
    words.push_back(program);
    words.insert(words.end(), start.args.begin(), start.args.end());
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setsid();
        if (!start.workDir.empty() && chdir(start.workDir.c_str()) != 0) _exit(126);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, 0);
        dup2(devNull, 1);
        const int err = start.errFile.empty()
                            ? devNull
                            : open(start.errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err < 0 ? devNull : err, 2);
        if (devNull > 2) close(devNull);
        if (err > 2) close(err);
        // As a shell starts a program: no signal ignored or blocked that the
        // test process happens to ignore or block.
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (!runner.empty()) KeepWineStartFailuresVisible();
        if (start.inChild) start.inChild();
        std::vector<char*> argv;
        for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Whether a detached run that ended with `status` never reached the program.
bool DetachedFailedToStart(const DetachedStart& start, int status) {
    if (start.errFile.empty() || !WIFEXITED(status)) return false;
    std::ifstream in(start.errFile, std::ios::binary);
    std::ostringstream err;
    err << in.rdbuf();
    return WineFailedToStart(WEXITSTATUS(status), err.str());
}

void Forget(pid_t pid) {
    const DetachedStart& start = DetachedRun(pid);
    if (!start.errFile.empty()) unlink(start.errFile.c_str());
    DetachedRuns().erase(pid);
}

}  // namespace

pid_t StartDetached(const std::string& name, const std::vector<std::string>& args,
                    const std::string& workDir, const std::function<void()>& inChild) {
    DetachedStart start{name, args, workDir, inChild, "", -1, 1};
    if (RunsWindowsPrograms()) {
        static int made = 0;
        start.errFile = std::filesystem::temp_directory_path().string() + "/lumi-detached-" +
                        std::to_string(getpid()) + "-" + std::to_string(++made) + ".err";
    }
    start.running = Launch(start);
    const pid_t pid = start.running;
    DetachedRuns()[pid] = std::move(start);
    return pid;
}

void SignalDetached(pid_t pid, int sig) {
    kill(DetachedRun(pid).running, sig);
}

void StopDetached(pid_t pid) {
    const pid_t running = DetachedRun(pid).running;
    kill(running, SIGSTOP);
    siginfo_t info{};
    while (waitid(P_PID, running, &info, WSTOPPED | WEXITED | WNOWAIT) == -1 && errno == EINTR) {
    }
}

bool DetachedEnded(pid_t pid, int& status) {
    DetachedStart& start = DetachedRun(pid);
    if (waitpid(start.running, &status, WNOHANG) != start.running) return false;
    if (start.attempts < kStartAttempts && DetachedFailedToStart(start, status)) {
        ++start.attempts;
        start.running = Launch(start);
        return false;
    }
    Forget(pid);
    return true;
}

bool WaitForDetached(pid_t pid, std::chrono::milliseconds limit, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!DetachedEnded(pid, status)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            const pid_t running = DetachedRun(pid).running;
            kill(running, SIGKILL);
            waitpid(running, &status, 0);
            Forget(pid);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

int WaitForDetached(pid_t pid) {
    int status = 0;
    WaitForDetached(pid, std::chrono::hours(24), status);
    return status;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const std::string& stdinBytes) {
    ProgramRun run;
    run.program = program;
    run.args = args;
    run.workDir = workDir;
    run.stdinBytes = stdinBytes;
    return RunProgram(run);
}

std::string BuiltProgram(const std::string& name) {
    const char* dir = std::getenv("LUMI_BIN_DIR");
#ifdef LUMI_BIN_DIR
    if (!dir) dir = LUMI_BIN_DIR;
#endif
    if (!dir) throw std::runtime_error("LUMI_BIN_DIR is not set");
    const char* suffix = std::getenv("LUMI_PROGRAM_SUFFIX");
    return std::string(dir) + "/" + name + (suffix ? suffix : "");
}

std::string ProgramRunner() {
    const char* runner = std::getenv("LUMI_PROGRAM_RUNNER");
    return runner ? runner : "";
}

bool RunsWindowsPrograms() {
    return !ProgramRunner().empty();
}

ProgramResult RunBuiltProgram(const std::string& name, const std::vector<std::string>& args,
                              const std::string& workDir, const std::string& stdinBytes) {
    const std::string runner = ProgramRunner();
    if (runner.empty()) return RunProgram(BuiltProgram(name), args, workDir, stdinBytes);
    std::vector<std::string> command{BuiltProgram(name)};
    command.insert(command.end(), args.begin(), args.end());
    return RunProgram(runner, command, workDir, stdinBytes);
}

std::string WithLfLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

ScratchDir::ScratchDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/lumi-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buf.data();
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Tests may leave read-only directories behind; make them writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    }
    chmod(path_.c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
