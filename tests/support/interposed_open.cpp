// open and open64 for a test program that stands in for them: both carry
// the same arguments to the program's InterposedOpen.
#include <fcntl.h>

#include <cstdarg>

#include "fault_injection.h"

namespace {

int OpenWith(const char* path, int flags, va_list more) {
    // The mode is only passed when the call creates; reading it otherwise
    // would take an argument that is not there.
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE))
                            ? static_cast<mode_t>(va_arg(more, unsigned int))
                            : mode_t{0};
    return InterposedOpen(path, flags, mode);
}

}  // namespace

int fault_injection::RealOpen(const char* path, int flags, mode_t mode) {
    using Open = int (*)(const char*, int, ...);
    static const Open real = Real<Open>("open");
    return real(path, flags, mode);
}

extern "C" int open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = OpenWith(path, flags, more);
    va_end(more);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = OpenWith(path, flags, more);
    va_end(more);
    return fd;
}
