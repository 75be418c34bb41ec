// What a system code (errno on POSIX, GetLastError() on Windows) says went
// wrong, in the few kinds a program tells apart when it words a file failure.
// The same failure gives the same kind on every platform, so a program's
// messages need no knowledge of either system's codes.
#pragma once

namespace os {

enum class Cause {
    NoSuchFile,        // the name's last part is missing
    NoSuchPath,        // a directory on the way is missing or no directory
    NoSpace,           // the disk or quota is full, or the file would grow too large
    AccessDenied,      // refused: permissions, a read-only medium, a directory in the way
    InUse,             // busy, locked or shared by another program
    TooManyOpenFiles,  // the process or the system is out of file handles
    BadName,           // a name the system cannot take: too long, invalid, looping links
    DeviceError,       // the medium or device failed, or is not there
    Other,
};

Cause CauseOf(int code);

}  // namespace os
