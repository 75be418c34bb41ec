// Watches what a console program does to the console it shares with this
// probe, for tests that drive the console from outside (a pseudo-terminal
// under wine) and cannot see the console's own state:
//   console_probe.exe PROGRAM LINE-FILE REPORT-FILE
// prints a marker line, starts PROGRAM with the exact command line held in
// LINE-FILE, samples the console's input mode while it runs, and once it has
// ended writes one line to REPORT-FILE (not to the console, whose rendering
// on a terminal is the emulation's business)
//   before=MODE raw=0|1 processed=0|1 after=MODE marker=0|1 status=N
// raw: line input and echo were both off at some moment; processed: Ctrl-C
// processing stayed on whenever they were; marker: the marker line was still
// anywhere in the console's screen buffer afterwards. The program's exit
// status is passed through; 125 means it could not be started.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char kMarker[] = "console-probe-marker";

// Ctrl-C is meant for the program under test; the probe stays to report.
BOOL WINAPI KeepRunning(DWORD) {
    return TRUE;
}

bool ScreenHolds(HANDLE screen, const std::string& text) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(screen, &info)) return false;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    std::vector<char> shown(cells);
    DWORD got = 0;
    if (!ReadConsoleOutputCharacterA(screen, shown.data(), cells, COORD{0, 0}, &got)) return false;
    return std::string(shown.data(), got).find(text) != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: console_probe PROGRAM LINE-FILE REPORT-FILE\n", stderr);
        return 125;
    }
    std::ifstream file(argv[2], std::ios::binary);
    std::string line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    SetConsoleCtrlHandler(KeepRunning, TRUE);
    const HANDLE keyboard = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
    std::printf("%s\n", kMarker);
    std::fflush(stdout);

    DWORD before = 0;
    GetConsoleMode(keyboard, &before);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "console_probe: cannot start %s: error %lu\n", argv[1],
                     GetLastError());
        return 125;
    }
    bool raw = false;
    bool processed = true;
    while (WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
        DWORD mode = 0;
        if (!GetConsoleMode(keyboard, &mode)) continue;
        if ((mode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) == 0) {
            raw = true;
            if (!(mode & ENABLE_PROCESSED_INPUT)) processed = false;
        }
    }
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DWORD after = 0;
    GetConsoleMode(keyboard, &after);
    const bool marker = ScreenHolds(screen, kMarker);
    std::FILE* report = std::fopen(argv[3], "wb");
    if (!report) return 125;
    std::fprintf(report, "before=%lx raw=%d processed=%d after=%lx marker=%d status=%lu\n", before,
                 raw ? 1 : 0, processed ? 1 : 0, after, marker ? 1 : 0, status);
    std::fclose(report);
    return static_cast<int>(status);
}
