// What a test program needs to stand in for C library calls and make them
// fail on purpose: the real function to go on to, a planted error, a hook that
// runs once, and open and open64 both routed to the program's own
// InterposedOpen (tests/support/interposed_open.cpp).
#pragma once

#include <dlfcn.h>
#include <errno.h>
#include <sys/types.h>

#include <functional>
#include <utility>

namespace fault_injection {

// The definition the program would have called without its stand-in.
template <typename Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A call's failure with a planted error, as the C library reports one.
inline int Fail(int error) {
    errno = error;
    return -1;
}

// Runs a planted hook once, clearing it first: what the hook itself calls
// reaches the real functions.
template <typename... Args>
void RunOnce(std::function<void(Args...)>& hook, Args... args) {
    if (!hook) return;
    const std::function<void(Args...)> taken = std::move(hook);
    hook = nullptr;
    taken(args...);
}

// The C library's open, with the mode it takes when it creates.
int RealOpen(const char* path, int flags, mode_t mode);

}  // namespace fault_injection

// Defined by each program that links interposed_open.cpp: every open and
// open64 comes here, with the mode read when the flags create.
int InterposedOpen(const char* path, int flags, mode_t mode);
