// How amendo reads the causes the Windows layer reports: GetLastError()
// codes, each turned into the message a user of amendo has always seen for it.
#include <windows.h>

#include "files.h"

namespace amendo {

namespace {

constexpr DWORD kErrorDiskQuotaExceeded = 1295;

}  // namespace

FailureKind FailureForErrno(FileStep step, int code, bool onDevice) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_NOT_FOUND:
            return step == FileStep::OpenForWriting ? FailureKind::PathNotFound
                                                    : FailureKind::FileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_DIRECTORY:
            return FailureKind::PathNotFound;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
        case kErrorDiskQuotaExceeded:
        case ERROR_FILE_TOO_LARGE:
            return onDevice ? FailureKind::DeviceIoError : FailureKind::DiskFull;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_DELETE_PENDING:
        case ERROR_CURRENT_DIRECTORY:
            return FailureKind::PathFileAccessError;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return FailureKind::PermissionDenied;
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_CANNOT_MAKE:
            return FailureKind::TooManyFiles;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_INVALID_PARAMETER:
        case ERROR_CANT_RESOLVE_FILENAME:
            return FailureKind::BadFileName;
        case ERROR_NOT_READY:
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_IO_DEVICE:
            return FailureKind::DeviceIoError;
        default:
            break;
    }
    return FailureForStep(step);
}

}  // namespace amendo
