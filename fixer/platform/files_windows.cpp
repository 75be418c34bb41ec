#include <windows.h>
// windows.h names DeleteFile as a macro for DeleteFileA; amendo has its own.
#undef DeleteFile

#include <chrono>
#include <thread>

#include "files.h"
#include "temporary_entry.h"

// The classes keep their open file in an int, as a C runtime would. A Win32
// file handle fits: the system keeps handle values within 32 bits so that
// 32-bit and 64-bit processes can share them, and INVALID_HANDLE_VALUE comes
// back as -1, the value the classes use for "no file". The C runtime itself is
// never asked to read or write, so nothing is ever translated as text.

namespace amendo::platform {

namespace {

constexpr std::uint16_t kReadStep = 0x0010;
constexpr std::uint16_t kWriteStep = 0x0020;
constexpr std::uint16_t kCloseStep = 0x0030;

// Another amendo in the same directory may hold the temporary file's old
// name until its own run ends; waiting that long is better than failing.
constexpr std::chrono::seconds kPendingNameWait{20};

// Windows 10's immediate deletion; the SDK headers offer it only to builds
// that refuse to start on older systems, where the call simply fails.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD kDispositionDelete = 0x1;
constexpr DWORD kDispositionPosixSemantics = 0x2;
struct DispositionInfoEx {
    DWORD flags;
};
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A Win32 call moves at most this much in one go.
constexpr DWORD kLargestTransfer = 1u << 30;

ErrorLocation Step(ErrorLocation where, std::uint16_t step) {
    return {where.segment, static_cast<std::uint16_t>(where.offset + step)};
}

[[noreturn]] void Fail(FailureKind kind, ErrorLocation where) {
    throw FatalError(kind, where);
}

[[noreturn]] void FailWithLastError(FileStep step, ErrorLocation where, bool onDevice = false) {
    Fail(FailureForErrno(step, static_cast<int>(GetLastError()), onDevice), where);
}

HANDLE AsHandle(int held) {
    return LongToHandle(held);
}

int Held(HANDLE handle) {
    return HandleToLong(handle);
}

void CheckName(const std::string& name, ErrorLocation where) {
    if (name.empty()) Fail(FailureKind::BadFileNameOrNumber, where);
    if (name.find_first_of("*?") != std::string::npos) Fail(FailureKind::BadFileName, where);
}

// Devices such as CON and NUL, and pipes, have no volume and file index; an
// identity left at zero never matches another.
FileIdentity IdentityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) return {};
    return {info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    const FileIdentity unknown{};
    return !(a == unknown) && a == b;
}

// Opened for nothing but its attributes, a file can be looked at whatever
// sharing its other users asked for.
FileIdentity IdentityByName(const std::string& name, DWORD flags) {
    HANDLE file = CreateFileA(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    const FileIdentity identity = IdentityOf(file);
    CloseHandle(file);
    return identity;
}

bool NameStillListed(const std::string& name) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// Where the system can, the name goes at once even while other handles are
// open on the file, so another run can make it again straight away; older
// systems and other file systems remove it when the last handle closes.
bool MarkForDeletion(HANDLE file) {
    DispositionInfoEx now{kDispositionDelete | kDispositionPosixSemantics};
    if (SetFileInformationByHandle(file, kFileDispositionInfoEx, &now, sizeof now)) return true;
    FILE_DISPOSITION_INFO later{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &later, sizeof later) != 0;
}

// Opens the entry under `name` itself for deletion: a symbolic link or
// junction is opened as the link, never as what it points to.
HANDLE OpenEntryForDeletion(const std::string& name) {
    return CreateFileA(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

FoundEntry Inspect(HANDLE entry, FileIdentity openAlready) {
    FoundEntry found;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(entry, &info)) {
        found.isLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        found.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    found.isOpenAlready = SameFile(IdentityOf(entry), openAlready);
    return found;
}

// Clears the way for a fresh temporary file. An entry that cannot be opened
// because it is only waiting to be deleted is left to the creation's retry.
void RemoveExistingEntry(const std::string& name, FileIdentity openAlready, ErrorLocation where) {
    HANDLE entry = OpenEntryForDeletion(name);
    if (entry == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_ACCESS_DENIED ||
            err == ERROR_DELETE_PENDING)
            return;
        Fail(FailureForErrno(FileStep::OpenForWriting, static_cast<int>(err)), where);
    }
    const EntryAction action = ActionForExistingEntry(Inspect(entry, openAlready));
    bool removed = true;
    DWORD err = ERROR_SUCCESS;
    if (action == EntryAction::RemoveEntry) {
        removed = MarkForDeletion(entry);
        err = GetLastError();
    }
    CloseHandle(entry);
    switch (action) {
        case EntryAction::FailAlreadyOpen:
            Fail(FailureKind::FileAlreadyOpen, where);
        case EntryAction::FailAccess:
            Fail(FailureKind::PathFileAccessError, where);
        case EntryAction::RemoveEntry:
            break;
    }
    if (!removed) Fail(FailureForErrno(FileStep::OpenForWriting, static_cast<int>(err)), where);
}

CreationRefusal RefusalFor(DWORD err) {
    switch (err) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return CreationRefusal::NameExists;
        case ERROR_ACCESS_DENIED:
        case ERROR_DELETE_PENDING:
            return CreationRefusal::AccessDenied;
        default:
            return CreationRefusal::Other;
    }
}

// Made exclusively, so whatever this run reads back is what it wrote itself;
// never through a link that appears under the name in between.
HANDLE CreateFreshFile(const std::string& name, FileIdentity openAlready, ErrorLocation where) {
    const auto giveUp = std::chrono::steady_clock::now() + kPendingNameWait;
    for (;;) {
        RemoveExistingEntry(name, openAlready, where);
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) return file;
        const DWORD err = GetLastError();
        if (!RetryCreation(RefusalFor(err), NameStillListed(name)) ||
            std::chrono::steady_clock::now() > giveUp) {
            // A name that never came free reads as the refusal it is.
            const DWORD shown = RefusalFor(err) == CreationRefusal::NameExists
                                    ? static_cast<DWORD>(ERROR_ACCESS_DENIED)
                                    : err;
            Fail(FailureForErrno(FileStep::OpenForWriting, static_cast<int>(shown)), where);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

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
    switch (step) {
        case FileStep::OpenForReading:
            return FailureKind::FileNotFound;
        case FileStep::OpenForWriting:
        case FileStep::Deleting:
            return FailureKind::PathFileAccessError;
        case FileStep::Reading:
        case FileStep::Writing:
            break;
    }
    return FailureKind::DeviceIoError;
}

// The file system already matches names without regard to letter case.
std::string ResolveName(const std::string& typed) {
    return typed;
}

InputFile::InputFile(const std::string& name, ErrorLocation where) : where_(where) {
    CheckName(name, where);
    // A directory cannot be opened this way: it fails as access refused.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) FailWithLastError(FileStep::OpenForReading, where);
    fd_ = Held(file);
    identity_ = IdentityOf(file);
}

InputFile::InputFile(const OutputFile& written, ErrorLocation where) : where_(where) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), AsHandle(written.fd_), GetCurrentProcess(), &copy, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
        FailWithLastError(FileStep::OpenForReading, where);
    fd_ = Held(copy);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(copy, start, nullptr, FILE_BEGIN))
        FailWithLastError(FileStep::OpenForReading, where);
    identity_ = written.identity_;
}

bool InputFile::StillLinked() const {
    FILE_STANDARD_INFO info;
    if (fd_ == -1 ||
        !GetFileInformationByHandleEx(AsHandle(fd_), FileStandardInfo, &info, sizeof info))
        return true;
    return info.NumberOfLinks > 0 && !info.DeletePending;
}

InputFile::~InputFile() {
    if (fd_ != -1) CloseHandle(AsHandle(fd_));
}

std::size_t InputFile::ReadSome(char* into, std::size_t capacity) {
    const DWORD wanted =
        capacity > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (ReadFile(AsHandle(fd_), into, wanted, &got, nullptr)) return got;
    const DWORD err = GetLastError();
    // A pipe whose writer has gone has simply ended.
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return 0;
    Fail(FailureForErrno(FileStep::Reading, static_cast<int>(err)), Step(where_, kReadStep));
}

void InputFile::Close() {
    if (fd_ == -1) return;
    HANDLE file = AsHandle(fd_);
    fd_ = -1;
    CloseHandle(file);  // nothing was written, so nothing can be lost here
}

OutputFile::OutputFile(const std::string& name, Creation creation, FileIdentity openAlready,
                       ErrorLocation where)
    : where_(where) {
    CheckName(name, where);
    HANDLE file = INVALID_HANDLE_VALUE;
    if (creation == Creation::Afresh) {
        file = CreateFreshFile(name, openAlready, where);
    } else {
        // Checked before the file is opened for writing, and so before it is
        // emptied: the file open already keeps its contents.
        if (SameFile(IdentityByName(name, 0), openAlready))
            Fail(FailureKind::FileAlreadyOpen, where);
        // The system refuses a read-only file itself, except to a privileged
        // user under some emulations; the file is never emptied either way.
        const DWORD attributes = GetFileAttributesA(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            Fail(FailureKind::PathFileAccessError, where);
        file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) FailWithLastError(FileStep::OpenForWriting, where);
    }
    fd_ = Held(file);
    onDevice_ = GetFileType(file) != FILE_TYPE_DISK;
    identity_ = IdentityOf(file);
    if (creation == Creation::Replace) {
        if (SameFile(identity_, openAlready)) {
            CloseHandle(file);
            fd_ = -1;
            Fail(FailureKind::FileAlreadyOpen, where);
        }
        if (!onDevice_ && !SetEndOfFile(file)) FailWithLastError(FileStep::OpenForWriting, where);
    }
}

OutputFile::~OutputFile() {
    if (fd_ != -1) CloseHandle(AsHandle(fd_));
}

void OutputFile::WriteAll(const char* bytes, std::size_t count) {
    while (count > 0) {
        const DWORD chunk = count > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(count);
        DWORD put = 0;
        // A short write leaves what fitted in the file; the next write says why.
        if (!WriteFile(AsHandle(fd_), bytes, chunk, &put, nullptr))
            FailWithLastError(FileStep::Writing, Step(where_, kWriteStep), onDevice_);
        if (put == 0) {
            Fail(onDevice_ ? FailureKind::DeviceIoError : FailureKind::DiskFull,
                 Step(where_, kWriteStep));
        }
        bytes += put;
        count -= put;
    }
}

void OutputFile::Close() {
    if (fd_ == -1) return;
    HANDLE file = AsHandle(fd_);
    fd_ = -1;
    if (!CloseHandle(file))
        FailWithLastError(FileStep::Writing, Step(where_, kCloseStep), onDevice_);
}

void DeleteFile(const std::string& name, ErrorLocation where) {
    CheckName(name, where);
    // The entry itself goes: a link is removed, never what it points to.
    HANDLE entry = OpenEntryForDeletion(name);
    if (entry == INVALID_HANDLE_VALUE) FailWithLastError(FileStep::Deleting, where);
    const bool removed = MarkForDeletion(entry);
    const DWORD err = GetLastError();
    CloseHandle(entry);
    if (!removed) Fail(FailureForErrno(FileStep::Deleting, static_cast<int>(err)), where);
}

void DeleteOwnFile(const std::string& name, const InputFile& ours, ErrorLocation where) {
    if (!ours.StillLinked()) return;
    CheckName(name, where);
    HANDLE entry = OpenEntryForDeletion(name);
    if (entry == INVALID_HANDLE_VALUE) FailWithLastError(FileStep::Deleting, where);
    // Another run's file under the name stays; the name is checked and
    // removed through one handle, so it cannot change in between.
    if (!SameFile(IdentityOf(entry), ours.identity())) {
        CloseHandle(entry);
        return;
    }
    const bool removed = MarkForDeletion(entry);
    const DWORD err = GetLastError();
    CloseHandle(entry);
    if (!removed) Fail(FailureForErrno(FileStep::Deleting, static_cast<int>(err)), where);
}

}  // namespace amendo::platform
