#include "platform/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace os {

void EnsureStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is the one closed.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) close(opened);
    }
}

bool IsConsole(Stream stream) {
    switch (stream) {
        case Stream::Input:
            return isatty(STDIN_FILENO) == 1;
        case Stream::Output:
            return isatty(STDOUT_FILENO) == 1;
        case Stream::Error:
            return isatty(STDERR_FILENO) == 1;
    }
    return false;
}

}  // namespace os
