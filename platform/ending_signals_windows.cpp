// The console's ending requests on Windows. The system calls the handler on a
// thread of its own while the program goes on, so the registry changes only
// under a lock that the handler takes too: it never sees a file without its
// registration, nor removes a file just renamed over the output. A set of
// outputs is renamed into place under that lock as a whole (CommitTogether),
// so a request waits until the set is in place or undone, at most about a
// second per output that another process holds open meanwhile. The handler
// lets the lock go again before it ends the process, so the program's thread
// is never left waiting for it. From then on Ending() is true: the program's
// thread creates and renames nothing more, and waits there for the end. A
// request that comes once main has returned is ignored: the run is complete
// and ends by itself. Windows has no file size limit signal: a write past a
// limit just fails.
#include "platform/ending_signals.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/windows_names.h"

namespace os {

namespace {

SRWLOCK gLock = SRWLOCK_INIT;
// STATUS_CONTROL_C_EXIT, the status of a process that Ctrl-C ended.
constexpr UINT kEndedByCtrlC = 0xC000013A;
// Changed and read only under the lock, so it grows as any list does (the
// handler runs on a thread of its own and takes the lock too); a forgotten
// file leaves an empty slot for the next one.
std::vector<wchar_t*> gFiles;
void (*gRestore)() = nullptr;
std::atomic<bool> gEnding{false};

// Where the process is on its way to its end. Running becomes Exiting (main
// has returned) or Ended (a request is ending it) under the lock, so only one
// of them is ever reached.
enum class Course { Running, Exiting, Ended };
std::atomic<Course> gCourse{Course::Running};

thread_local int gHoldDepth = 0;

void RemoveFilesHeld() {
    gEnding = true;
    // The new files are open in the program with deletion shared, so the
    // names go now and the files with the program's handles when it ends.
    for (wchar_t* file : gFiles)
        if (file) DeleteFileW(file);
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
    gCourse = Course::Ended;
    RemoveFilesHeld();
    void (*restore)() = gRestore;
    ReleaseSRWLockExclusive(&gLock);
    if (restore) restore();
    // Ended with the status the default handler gives, but without its
    // ExitProcess, which would run the C runtime's exit handlers while the
    // program's thread may hold the heap's or a stream's lock.
    TerminateProcess(GetCurrentProcess(), kEndedByCtrlC);
    return FALSE;
}

// Registered with the C runtime: runs when main returns, before the
// runtime's own clean-up.
void AtNormalEnd() {
    AcquireSRWLockExclusive(&gLock);
    if (gCourse.load() == Course::Running) gCourse = Course::Exiting;
    ReleaseSRWLockExclusive(&gLock);
    WaitIfEnding();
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
    wchar_t* copy = new wchar_t[name.size() + 1];
    std::memcpy(copy, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    EndingSignalsHeld held;
    for (std::size_t i = 0; i < gFiles.size(); ++i) {
        if (gFiles[i]) continue;
        gFiles[i] = copy;
        return static_cast<int>(i);
    }
    gFiles.push_back(copy);
    return static_cast<int>(gFiles.size() - 1);
}

void Forget(int registration) {
    if (registration < 0) return;
    wchar_t* file = nullptr;
    {
        EndingSignalsHeld held;
        if (static_cast<std::size_t>(registration) >= gFiles.size()) return;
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

void WaitIfEnding() {
    if (gCourse.load() != Course::Ended) return;
    for (;;) Sleep(INFINITE);
}

bool Ending() {
    return gEnding.load();
}

}  // namespace os
