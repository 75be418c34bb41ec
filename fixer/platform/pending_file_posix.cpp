#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "pending_file.h"

namespace amendo::platform {

namespace {

// Read by the signal handlers: a fixed buffer, never reallocated.
char g_pendingPath[PATH_MAX + 1];
volatile sig_atomic_t g_pendingSet = 0;
sigset_t g_maskBeforeHolding;

sigset_t EndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGQUIT);
    sigaddset(&set, SIGPIPE);
    return set;
}

}  // namespace

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t ending = EndingSignals();
    sigprocmask(SIG_BLOCK, &ending, &g_maskBeforeHolding);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    sigprocmask(SIG_SETMASK, &g_maskBeforeHolding, nullptr);
}

bool SetPendingFile(const std::string& path) {
    g_pendingSet = 0;
    if (path.size() >= sizeof g_pendingPath) return false;
    std::memcpy(g_pendingPath, path.c_str(), path.size() + 1);
    g_pendingSet = 1;
    return true;
}

void ClearPendingFile() {
    g_pendingSet = 0;
}

void RemovePendingFile() noexcept {
    if (g_pendingSet) {
        g_pendingSet = 0;
        unlink(g_pendingPath);
    }
}

}  // namespace amendo::platform
