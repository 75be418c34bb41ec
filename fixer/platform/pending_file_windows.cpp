#include "pending_file.h"

#include <windows.h>

namespace amendo::platform {

namespace {

// The console control handler runs on a thread of its own while the program
// goes on, so the path and the file it names change only under the lock, and
// the handler takes the same lock: it never sees a new file without its path,
// nor removes a file that has just been renamed over the output. A lock that
// needs no set-up, since the handler can come at any moment.
SRWLOCK g_lock = SRWLOCK_INIT;
// Read by the handler: a fixed buffer, never reallocated. Room for the
// longest path the system takes.
char g_pendingPath[32768];
bool g_pendingSet = false;

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
    AcquireSRWLockExclusive(&g_lock);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    ReleaseSRWLockExclusive(&g_lock);
}

bool SetPendingFile(const std::string& path) {
    g_pendingSet = false;
    if (path.size() >= sizeof g_pendingPath) return false;
    CopyMemory(g_pendingPath, path.c_str(), path.size() + 1);
    g_pendingSet = true;
    return true;
}

void ClearPendingFile() {
    g_pendingSet = false;
}

void RemovePendingFile() noexcept {
    AcquireSRWLockExclusive(&g_lock);
    if (g_pendingSet) {
        g_pendingSet = false;
        // The file is open for writing in this process, shared for deletion:
        // the name goes now, or at the latest when the process has ended.
        DeleteFileA(g_pendingPath);
    }
    ReleaseSRWLockExclusive(&g_lock);
}

}  // namespace amendo::platform
