// How amendo reads the causes the POSIX layer reports: errno values, each
// turned into the message a user of amendo has always seen for it.
#include <cerrno>

#include "files.h"

namespace amendo {

FailureKind FailureForErrno(FileStep step, int err, bool onDevice) {
    switch (err) {
        case ENOENT:
            return step == FileStep::OpenForWriting ? FailureKind::PathNotFound
                                                    : FailureKind::FileNotFound;
        case ENOTDIR:
            return FailureKind::PathNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return onDevice ? FailureKind::DeviceIoError : FailureKind::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return FailureKind::PathFileAccessError;
        case ETXTBSY:
        case EBUSY:
        case EAGAIN:
            return FailureKind::PermissionDenied;
        case EMFILE:
        case ENFILE:
            return FailureKind::TooManyFiles;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
        case ELOOP:
            return FailureKind::BadFileName;
        case EIO:
        case ENXIO:
        case ENODEV:
            return FailureKind::DeviceIoError;
        default:
            break;
    }
    return FailureForStep(step);
}

}  // namespace amendo
