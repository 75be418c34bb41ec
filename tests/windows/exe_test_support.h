// Helpers for the Linux-side tests that drive the Windows .exe files under
// wine: where the programs are, and wine paths.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "pty_session.h"
#include "run_program.h"

namespace exe_test {

// The environment the Windows build's CTest sets: LUMI_PROGRAM_RUNNER (wine),
// LUMI_BIN_DIR (its bin/) and LUMI_PROGRAM_SUFFIX (.exe).
inline bool HaveWindowsBuild() {
    return testsupport::RunsWindowsPrograms();
}

#define LUMI_REQUIRE_WINDOWS_BUILD()                                                        \
    if (!exe_test::HaveWindowsBuild())                                                      \
    GTEST_SKIP() << "needs the Windows build: run from its CTest (tools/test_windows.sh), " \
                    "which sets LUMI_PROGRAM_RUNNER, LUMI_BIN_DIR and LUMI_PROGRAM_SUFFIX"

// The bundled sample and the size lines the converters print for it.
inline const std::string kSample =
    testsupport::ReadFileBytes(std::string(LUMI_SAMPLE_DIR) + "/ship.pcx");
inline const std::string kSizes =
    "height                 32\nwidth                  64\nbits_per_pixel          8\n";

// The Linux converters of this tree, for reference output.
inline std::string LinuxProgram(const std::string& name) {
    return std::string(LUMI_LINUX_BIN_DIR) + "/" + name;
}

// wine's console takes over a program's terminal a moment after the program
// starts, sometimes after the program's first lines show: it switches the
// terminal's line editing off and from then on reads every byte typed there.
// A Ctrl-C typed before that reaches wine, not the console, and the program
// ends with status 0 and without its console's Ctrl-C. The tests type their
// keys once the console reads the terminal.
inline bool WaitForConsoleToReadTheTerminal(testsupport::PtySession& session) {
    using namespace std::chrono_literals;
    return session.WaitForSettings([](const termios& t) { return (t.c_lflag & ICANON) == 0; }, 10s);
}

// wine's server closes the handles of a program that has ended just after the
// program's process is gone, and only then removes a file that was deleted
// while open, as an ending request deletes the program's new file (seen up to
// 10 ms after the end). A check for files left behind gives it a second.
inline bool LeftBehind(const std::function<bool()>& present) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (present()) {
        if (std::chrono::steady_clock::now() > deadline) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// wine's drive Z: is the Linux root.
inline std::string WinePath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

}  // namespace exe_test
