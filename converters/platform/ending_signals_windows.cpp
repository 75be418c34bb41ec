// The console's ending requests on Windows: Ctrl-C, Ctrl-Break and closing the
// console window. The system runs the handler in a thread of its own while the
// program goes on, so the handler takes the same lock as the steps it must
// not fall between, and keeps it: once the new file is gone nothing may
// rename it into place any more. Returning FALSE then hands the request on to
// the default handler, which ends the process as it would have without ours.
// Windows has no file size limit signal: a write past a limit just fails.
#include "platform/ending_signals.h"

#include <windows.h>

#include <string>

#include "platform/long_name_windows.h"

namespace converters {

namespace {

// Entered by the handler thread and by the holding steps of the program;
// recursive, so holds may nest.
struct HoldLock {
    HoldLock() { InitializeCriticalSection(&section); }
    CRITICAL_SECTION section;
};

CRITICAL_SECTION& Lock() {
    static HoldLock lock;
    return lock.section;
}

// Changed only under the lock; the handler reads them under it too.
std::wstring gRemoveName;
bool gRemoveSet = false;
void (*gRestore)() = nullptr;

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
    EnterCriticalSection(&Lock());
    // The new file is open in the program with deletion shared, so the name
    // goes now and the file with the program's handle when the process ends.
    if (gRemoveSet) DeleteFileW(gRemoveName.c_str());
    gRemoveSet = false;
    if (gRestore) gRestore();
    return FALSE;
}

}  // namespace

void PrepareForEndingRequests() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    Lock();
    // A parent that started the program with Ctrl-C ignored keeps it ignored:
    // that setting is inherited and checked before any handler is called.
    SetConsoleCtrlHandler(EndAfterCleanup, TRUE);
}

EndingRequestsHeld::EndingRequestsHeld() {
    EnterCriticalSection(&Lock());
}

EndingRequestsHeld::~EndingRequestsHeld() {
    LeaveCriticalSection(&Lock());
}

bool RemoveOnEndingRequest(const char* path) {
    EndingRequestsHeld held;
    if (!path) {
        gRemoveSet = false;
        return true;
    }
    gRemoveName = Win32Name(path);
    gRemoveSet = !gRemoveName.empty();
    return gRemoveSet;
}

void RestoreOnEndingRequest(void (*restore)()) {
    EndingRequestsHeld held;
    gRestore = restore;
}

}  // namespace converters
