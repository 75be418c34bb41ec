#include "platform/ending_signals.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace converters {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read by the handler, so kept in static storage: a handler may not allocate.
char gRemovePath[PATH_MAX + 1];
volatile sig_atomic_t gRemoveSet = 0;
std::atomic<void (*)()> gRestore{nullptr};

void EndAfterCleanup(int sig) {
    if (gRemoveSet) unlink(gRemovePath);
    if (void (*restore)() = gRestore.load()) restore();
    signal(sig, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
}

sigset_t EndingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    return set;
}

thread_local sigset_t gHeldBefore;
thread_local int gHeldDepth = 0;

}  // namespace

void PrepareForEndingRequests() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // A write past the file size limit then fails with EFBIG, reported like
    // any other write failure.
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = EndAfterCleanup;
    sigemptyset(&action.sa_mask);
    for (int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kEndingSignals) {
        struct sigaction previous {};
        sigaction(sig, nullptr, &previous);
        // nohup and shells starting background jobs ask for these to be ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

EndingRequestsHeld::EndingRequestsHeld() {
    if (gHeldDepth++ > 0) return;
    const sigset_t set = EndingSet();
    sigprocmask(SIG_BLOCK, &set, &gHeldBefore);
}

EndingRequestsHeld::~EndingRequestsHeld() {
    if (--gHeldDepth > 0) return;
    sigprocmask(SIG_SETMASK, &gHeldBefore, nullptr);
}

bool RemoveOnEndingRequest(const char* path) {
    if (!path) {
        gRemoveSet = 0;
        return true;
    }
    const std::size_t length = std::strlen(path);
    if (length >= sizeof gRemovePath) return false;
    gRemoveSet = 0;
    std::memcpy(gRemovePath, path, length + 1);
    gRemoveSet = 1;
    return true;
}

void RestoreOnEndingRequest(void (*restore)()) {
    gRestore.store(restore);
}

}  // namespace converters
