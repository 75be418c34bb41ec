#include "platform/failure_causes.h"

#include <cerrno>

namespace os {

Cause CauseOf(int code) {
    switch (code) {
        case ENOENT:
            return Cause::NoSuchFile;
        case ENOTDIR:
            return Cause::NoSuchPath;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Cause::NoSpace;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return Cause::AccessDenied;
        case ETXTBSY:
        case EBUSY:
        case EAGAIN:
            return Cause::InUse;
        case EMFILE:
        case ENFILE:
            return Cause::TooManyOpenFiles;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
        case ELOOP:
            return Cause::BadName;
        case EIO:
        case ENXIO:
        case ENODEV:
            return Cause::DeviceError;
        default:
            return Cause::Other;
    }
}

}  // namespace os
