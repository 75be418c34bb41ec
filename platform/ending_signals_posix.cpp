#include "platform/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace os {

namespace {

// Every signal whose default action ends the process. SIGXFSZ is not among
// them: it is ignored, so that a write past the file size limit fails.
std::vector<int> EndingSignalNumbers() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP, SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE,
                                SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS};
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
    signals.push_back(SIGIO);
#endif
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGEMT
    signals.push_back(SIGEMT);
#endif
#ifdef SIGLOST
    signals.push_back(SIGLOST);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
#endif
    return signals;
}

// The registered paths, read by the handlers. A handler neither allocates
// nor locks, so the registry is a chain of blocks that only ever grows: a
// block, once linked in, is never moved or freed, and a handler walking the
// chain sees each slot either empty or holding a complete path. Paths and
// blocks change only with the signals held.
constexpr int kSlotsPerBlock = 64;
struct Block {
    std::atomic<char*> files[kSlotsPerBlock] = {};
    std::atomic<Block*> next{nullptr};
};
Block gFirstBlock;
std::atomic<void (*)()> gRestore{nullptr};
std::atomic<void (*)()> gResume{nullptr};
volatile sig_atomic_t gEnding = 0;
sigset_t gHandled;
bool gPrepared = false;

thread_local sigset_t gMaskBeforeHold;
thread_local int gHoldDepth = 0;

void EndAfterCleanup(int sig) {
    RemoveRegisteredFiles();
    if (void (*restore)() = gRestore.load()) restore();
    signal(sig, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(sig);
}

void InstallStopHandler();

// Ctrl-Z: hand the shell a normal terminal while stopped, and take it back
// when continued.
void StopWithTerminalRestored(int) {
    const int savedErrno = errno;
    if (void (*restore)() = gRestore.load()) restore();
    signal(SIGTSTP, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP);
    // Execution goes on here once continued.
    InstallStopHandler();
    if (void (*resume)() = gResume.load()) resume();
    errno = savedErrno;
}

void InstallStopHandler() {
    struct sigaction action {};
    action.sa_handler = StopWithTerminalRestored;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
}

bool AtDefault(int sig) {
    struct sigaction current {};
    return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}

}  // namespace

void PrepareForEndingSignals() {
    if (gPrepared) return;
    gPrepared = true;
    signal(SIGXFSZ, SIG_IGN);
    const std::vector<int> ending = EndingSignalNumbers();
    sigemptyset(&gHandled);
    for (int sig : ending) sigaddset(&gHandled, sig);
    struct sigaction action {};
    action.sa_handler = EndAfterCleanup;
    // One cleanup at a time: a second signal waits until the first has ended
    // the process.
    action.sa_mask = gHandled;
    for (int sig : ending) {
        // Ignored by the parent, or taken over already (a sanitizer's fault
        // handler): left as it is.
        if (!AtDefault(sig)) {
            sigdelset(&gHandled, sig);
            continue;
        }
        sigaction(sig, &action, nullptr);
    }
    if (AtDefault(SIGTSTP)) InstallStopHandler();
}

EndingSignalsHeld::EndingSignalsHeld() {
    if (gHoldDepth++ > 0) return;
    sigset_t all = gHandled;
    if (!gPrepared) sigemptyset(&all);
    sigprocmask(SIG_BLOCK, &all, &gMaskBeforeHold);
}

EndingSignalsHeld::~EndingSignalsHeld() {
    if (--gHoldDepth > 0) return;
    sigprocmask(SIG_SETMASK, &gMaskBeforeHold, nullptr);
}

int RemoveOnEndingSignal(const std::string& path) {
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    EndingSignalsHeld held;
    int registration = 0;
    // Slots and blocks are claimed by exchange, so that two threads
    // registering at once never take the same one.
    for (Block* block = &gFirstBlock;; block = block->next.load()) {
        for (std::atomic<char*>& slot : block->files) {
            char* empty = nullptr;
            if (slot.compare_exchange_strong(empty, copy)) return registration;
            ++registration;
        }
        // Every slot taken: a new, empty block goes at the end of the chain.
        if (block->next.load() == nullptr) {
            Block* fresh = new Block;
            Block* none = nullptr;
            if (!block->next.compare_exchange_strong(none, fresh)) delete fresh;
        }
    }
}

void Forget(int registration) {
    if (registration < 0) return;
    EndingSignalsHeld held;
    Block* block = &gFirstBlock;
    for (int skipped = registration / kSlotsPerBlock; skipped > 0 && block; --skipped)
        block = block->next.load();
    if (block) delete[] block->files[registration % kSlotsPerBlock].exchange(nullptr);
}

void RestoreOnEndingSignal(void (*restore)(), void (*resume)()) {
    EndingSignalsHeld held;
    gRestore.store(restore);
    gResume.store(resume);
}

void RemoveRegisteredFiles() {
    gEnding = 1;
    for (Block* block = &gFirstBlock; block; block = block->next.load())
        for (std::atomic<char*>& slot : block->files)
            if (const char* path = slot.load()) unlink(path);
}

bool Ending() {
    return gEnding != 0;
}

void WaitIfEnding() {}

}  // namespace os
