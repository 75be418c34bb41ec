// The console's ending requests on Windows. The system calls the handler on a
// thread of its own while the program goes on, so the registry changes only
// under a lock that the handler takes too: it never sees a file without its
// registration, nor removes a file just renamed over the output. From then on
// Ending() is true, and nothing more is created or renamed into place.
//
// The process then ends, with the status Ctrl-C gives, preferably on the
// program's own thread: where that thread next comes through this library (a
// new file, a write, the rename, the end of main) it holds no lock of the
// system's or the C runtime's, so ending there cannot leave anything waiting.
// Ended from the handler's thread instead, the program's thread is stopped
// wherever it is, and under wine a thread stopped inside the C library's heap
// can keep the process from ever ending. The handler gives the program's
// thread a moment to come by (it may be waiting for a key, or computing) and
// then ends the process itself. A request that comes once main has returned
// is ignored: the run is complete and ends by itself. Windows has no file
// size limit signal: a write past a limit just fails.
#include "platform/ending_signals.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/windows_names.h"

namespace os {

namespace {

SRWLOCK gLock = SRWLOCK_INIT;
// STATUS_CONTROL_C_EXIT, the status of a process that Ctrl-C ended.
constexpr UINT kEndedByCtrlC = 0xC000013A;
// How long the handler waits for the program's thread to end the process.
constexpr DWORD kGraceMs = 500;
constexpr int kSlots = 32;
// Changed and read only under the lock.
wchar_t* gFiles[kSlots] = {};
void (*gRestore)() = nullptr;
std::atomic<bool> gEnding{false};

// Where the process is on its way to its end. Running becomes Exiting (main
// has returned) or Cleaning (a request is being handled) under the lock, so
// only one of them is ever reached; Cleaned follows Cleaning once the files
// are removed and the console set back.
enum class Course { Running, Exiting, Cleaning, Cleaned };
std::atomic<Course> gCourse{Course::Running};

thread_local int gHoldDepth = 0;

void RemoveFilesHeld() {
    gEnding = true;
    // The new files are open in the program with deletion shared, so the
    // names go now and the files with the program's handles when it ends.
    for (wchar_t* file : gFiles)
        if (file) DeleteFileW(file);
}

// Ended with the status the default handler gives, but without its
// ExitProcess, which would run the C runtime's exit handlers while another
// thread may hold the heap's or a stream's lock.
[[noreturn]] void EndNow() {
    TerminateProcess(GetCurrentProcess(), kEndedByCtrlC);
    for (;;) Sleep(INFINITE);
}

BOOL WINAPI EndAfterCleanup(DWORD request) {
    switch (request) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    AcquireSRWLockExclusive(&gLock);
    if (gCourse.load() != Course::Running) {
        // The run is complete and ending by itself, or an earlier request
        // is ending it already.
        ReleaseSRWLockExclusive(&gLock);
        return TRUE;
    }
    gCourse = Course::Cleaning;
    RemoveFilesHeld();
    void (*restore)() = gRestore;
    ReleaseSRWLockExclusive(&gLock);
    if (restore) restore();
    gCourse = Course::Cleaned;
    Sleep(kGraceMs);
    EndNow();
}

// Registered with the C runtime: runs when main returns, before the
// runtime's own clean-up.
void AtNormalEnd() {
    AcquireSRWLockExclusive(&gLock);
    if (gCourse.load() == Course::Running) gCourse = Course::Exiting;
    ReleaseSRWLockExclusive(&gLock);
    EndHereIfEnding();
}

}  // namespace

void PrepareForEndingSignals() {
    static std::atomic<bool> prepared{false};
    if (prepared.exchange(true)) return;
    // A parent that started the program with Ctrl-C ignored keeps it ignored:
    // that setting is inherited and checked before any handler is called.
    SetConsoleCtrlHandler(EndAfterCleanup, TRUE);
    std::atexit(AtNormalEnd);
}

EndingSignalsHeld::EndingSignalsHeld() {
    if (gHoldDepth++ == 0) AcquireSRWLockExclusive(&gLock);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    if (--gHoldDepth == 0) ReleaseSRWLockExclusive(&gLock);
}

int RemoveOnEndingSignal(const std::string& path) {
    const std::wstring name = Win32Name(path);
    EndingSignalsHeld held;
    for (int i = 0; i < kSlots; ++i) {
        if (gFiles[i]) continue;
        gFiles[i] = new wchar_t[name.size() + 1];
        std::memcpy(gFiles[i], name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        return i;
    }
    return -1;
}

void Forget(int registration) {
    if (registration < 0 || registration >= kSlots) return;
    wchar_t* file = nullptr;
    {
        EndingSignalsHeld held;
        file = gFiles[registration];
        gFiles[registration] = nullptr;
    }
    delete[] file;
}

void RestoreOnEndingSignal(void (*restore)(), void (*)()) {
    EndingSignalsHeld held;
    gRestore = restore;
}

void RemoveRegisteredFiles() {
    AcquireSRWLockExclusive(&gLock);
    RemoveFilesHeld();
    ReleaseSRWLockExclusive(&gLock);
}

void EndHereIfEnding() {
    Course course = gCourse.load();
    if (course != Course::Cleaning && course != Course::Cleaned) return;
    while (gCourse.load() != Course::Cleaned) Sleep(1);
    EndNow();
}

bool Ending() {
    return gEnding.load();
}

}  // namespace os
