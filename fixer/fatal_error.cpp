#include "fatal_error.h"

#include <cstdio>

namespace amendo {

const char* FatalError::what() const noexcept {
    return MessageFor(kind_);
}

const char* MessageFor(FailureKind kind) {
    switch (kind) {
        case FailureKind::BadFileNameOrNumber:
            return "Bad file name or number";
        case FailureKind::BadFileName:
            return "Bad file name";
        case FailureKind::PathNotFound:
            return "Path not found";
        case FailureKind::PermissionDenied:
            return "Permission denied";
        case FailureKind::PathFileAccessError:
            return "Path/File access error";
        case FailureKind::FileNotFound:
            return "File not found";
        case FailureKind::TooManyFiles:
            return "Too many files";
        case FailureKind::InputPastEndOfFile:
            return "Input past end of file";
        case FailureKind::DiskFull:
            return "Disk full";
        case FailureKind::DeviceIoError:
            return "Device I/O error";
        case FailureKind::FileAlreadyOpen:
            return "File already open";
        case FailureKind::IllegalFunctionCall:
            return "Illegal function call";
        case FailureKind::Unprintable:
            break;
    }
    return "Unprintable error";
}

std::string FormatFatalReport(const FatalError& error) {
    char location[16];
    std::snprintf(location, sizeof location, "%04X:%04X", error.where().segment,
                  error.where().offset);
    std::string report = "\n";
    report += MessageFor(error.kind());
    // The module name is padded to eight columns, as the report always was.
    report += " in module AMENDO   at address ";
    report += location;
    report += "\n";
    return report;
}

}  // namespace amendo
