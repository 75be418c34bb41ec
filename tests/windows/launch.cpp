// Starts a program with an exact command line, byte for byte, the way a
// command prompt does, so that tests can hand a program raw lines with
// repeated blanks, quotes, backslashes and double-byte characters that no
// argument vector could express.
//   launch.exe PROGRAM LINE-FILE
// LINE-FILE holds the whole command line, program name included, in the
// active code page. The program's exit status is passed through; 125 means it
// could not be started.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: launch PROGRAM LINE-FILE\n", stderr);
        return 125;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "launch: cannot read %s\n", argv[2]);
        return 125;
    }
    std::string line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "launch: cannot start %s: error %lu\n", argv[1], GetLastError());
        return 125;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 125;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
