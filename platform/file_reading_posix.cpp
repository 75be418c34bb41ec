#include "platform/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace os {

namespace {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISFIFO(mode)) return FileKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Other;
}

}  // namespace

WholeFile ReadRegularFile(const std::string& path) {
    WholeFile file;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; with it, the
    // open returns at once and the kind is told before anything is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    file.opened = true;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        file.error = errno;
    } else if ((file.kind = KindOf(st.st_mode)) == FileKind::Regular) {
        // Room for the whole file at once: growing by doubling would touch up
        // to twice its size in fresh memory. A file that grows meanwhile is
        // read to its end all the same.
        file.bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        for (;;) {
            if (got == file.bytes.size()) file.bytes.resize(got + (1 << 16));
            const ssize_t n = read(fd, file.bytes.data() + got, file.bytes.size() - got);
            if (n > 0) {
                got += static_cast<std::size_t>(n);
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                file.error = errno;
                break;
            }
        }
        file.bytes.resize(got);
    }
    close(fd);
    return file;
}

}  // namespace os
