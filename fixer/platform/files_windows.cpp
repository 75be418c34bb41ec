#include <windows.h>
// windows.h names DeleteFile as a macro for DeleteFileA; amendo has its own.
#undef DeleteFile

#include <chrono>
#include <random>
#include <thread>

#include "files.h"
#include "pending_file.h"
#include "temporary_entry.h"

// The classes keep their open file as a NativeHandle, which holds a HANDLE as
// it is; INVALID_HANDLE_VALUE is -1, the value the classes use for "no file".
// The C runtime itself is never asked to read or write, so nothing is ever
// translated as text.

namespace amendo::platform {

namespace {

using location::AtStep;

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

[[noreturn]] void Fail(FailureKind kind, ErrorLocation where) {
    throw FatalError(kind, where);
}

[[noreturn]] void FailWithLastError(FileStep step, ErrorLocation where, bool onDevice = false) {
    Fail(FailureForErrno(step, static_cast<int>(GetLastError()), onDevice), where);
}

HANDLE AsHandle(NativeHandle held) {
    return reinterpret_cast<HANDLE>(held);
}

NativeHandle Held(HANDLE handle) {
    return reinterpret_cast<NativeHandle>(handle);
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

// Writes every byte; a short write leaves what fitted in the file, and the
// next write says why.
void WriteFully(HANDLE file, const char* bytes, std::size_t count, bool onDevice,
                ErrorLocation where) {
    while (count > 0) {
        const DWORD chunk = count > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(count);
        DWORD put = 0;
        if (!WriteFile(file, bytes, chunk, &put, nullptr))
            FailWithLastError(FileStep::Writing, where, onDevice);
        if (put == 0) Fail(onDevice ? FailureKind::DeviceIoError : FailureKind::DiskFull, where);
        bytes += put;
        count -= put;
    }
}

// A name in the code page the file functions use, for the calls that take
// only wide names.
std::wstring Wide(const std::string& name) {
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    const int size =
        MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(codePage, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                            size);
    return wide;
}

// A symbolic link or junction as output is followed to the file it finally
// reaches, which is then replaced, so the link stays a link. When that cannot
// be found out (a dangling link), the name itself is replaced.
std::string FinalTarget(const std::string& name) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return name;
    HANDLE file = CreateFileA(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return name;
    std::string path(32768, '\0');
    const DWORD got = GetFinalPathNameByHandleA(file, path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(file);
    if (got == 0 || got >= path.size()) return name;
    path.resize(got);
    return path;
}

// The name as the directory spells it. The rename would otherwise give the
// output the letter case it was typed with, where writing it in place kept the
// spelling it had (also what a short 8.3 name stands for).
std::string SpelledAsOnDisk(const std::string& name) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return name;
    FindClose(search);
    const std::size_t cut = name.find_last_of("\\/:");
    return (cut == std::string::npos ? std::string() : name.substr(0, cut + 1)) + found.cFileName;
}

// Six characters as mkstemp makes them; the exclusive creation guards against
// a clash, the randomness only makes one unlikely.
std::string RandomSuffix() {
    static std::mt19937_64 random([] {
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
               (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^
               static_cast<std::uint64_t>(now.QuadPart);
    }());
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

// Another file already has the candidate name: another one is tried.
bool IsNameTaken(DWORD err) {
    return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
}

// Failures creating the new file that mean no new file can be made in that
// directory, so the output is written in place as it always was.
bool NoNewFileCanBeMadeThere(DWORD err) {
    return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT ||
           err == ERROR_PATH_NOT_FOUND || err == ERROR_FILENAME_EXCED_RANGE ||
           err == ERROR_INVALID_NAME;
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
    return FailureForStep(step);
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
    handle_ = Held(file);
    identity_ = IdentityOf(file);
}

InputFile::InputFile(const OutputFile& written, ErrorLocation where) : where_(where) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), AsHandle(written.handle_), GetCurrentProcess(), &copy,
                         0, FALSE, DUPLICATE_SAME_ACCESS))
        FailWithLastError(FileStep::OpenForReading, where);
    handle_ = Held(copy);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(copy, start, nullptr, FILE_BEGIN))
        FailWithLastError(FileStep::OpenForReading, where);
    identity_ = written.identity_;
}

bool InputFile::StillLinked() const {
    FILE_STANDARD_INFO info;
    if (handle_ == kNoHandle ||
        !GetFileInformationByHandleEx(AsHandle(handle_), FileStandardInfo, &info, sizeof info))
        return true;
    return info.NumberOfLinks > 0 && !info.DeletePending;
}

InputFile::~InputFile() {
    if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
}

std::size_t InputFile::ReadSome(char* into, std::size_t capacity) {
    const DWORD wanted =
        capacity > kLargestTransfer ? kLargestTransfer : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (ReadFile(AsHandle(handle_), into, wanted, &got, nullptr)) return got;
    const DWORD err = GetLastError();
    // A pipe whose writer has gone has simply ended.
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return 0;
    Fail(FailureForErrno(FileStep::Reading, static_cast<int>(err)),
         AtStep(where_, location::kReadStep));
}

void InputFile::Close() {
    if (handle_ == kNoHandle) return;
    HANDLE file = AsHandle(handle_);
    handle_ = kNoHandle;
    CloseHandle(file);  // nothing was written, so nothing can be lost here
}

OutputFile::OutputFile(const std::string& name, FileIdentity openAlready, ErrorLocation where)
    : where_(where) {
    CheckName(name, where);
    HANDLE file = CreateFreshFile(name, openAlready, where);
    handle_ = Held(file);
    onDevice_ = GetFileType(file) != FILE_TYPE_DISK;
    identity_ = IdentityOf(file);
}

OutputFile::~OutputFile() {
    if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
}

void OutputFile::WriteAll(const char* bytes, std::size_t count) {
    WriteFully(AsHandle(handle_), bytes, count, onDevice_, AtStep(where_, location::kWriteStep));
}

void OutputFile::Close() {
    if (handle_ == kNoHandle) return;
    HANDLE file = AsHandle(handle_);
    handle_ = kNoHandle;
    if (!CloseHandle(file))
        FailWithLastError(FileStep::Writing, AtStep(where_, location::kCloseStep), onDevice_);
}

OutputReplacement::OutputReplacement(const std::string& name, FileIdentity openAlready,
                                     ErrorLocation where)
    : where_(where) {
    CheckName(name, where);
    target_ = SpelledAsOnDisk(FinalTarget(ResolveName(name)));
    // Checked before anything is opened for writing: the file open already is
    // the temporary file, which refuses to be opened for writing a second time.
    if (SameFile(IdentityByName(target_, 0), openAlready))
        Fail(FailureKind::FileAlreadyOpen, where);
    // The system refuses a read-only file itself, except to a privileged user
    // under some emulations; the file is never touched either way.
    const DWORD attributes = GetFileAttributesA(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        Fail(FailureKind::PathFileAccessError, where);
    // An output that could not be written before is refused as before, and
    // nothing is made: opened for writing, not emptied. A directory fails here
    // as access refused. Devices are told apart by the open file, not by the
    // name, which may carry a device name in any form (NUL, nul.h, \\.\COM1).
    HANDLE existing = CreateFileA(target_.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // Nothing there yet, or a missing directory, which the creation below
        // reports as it always did.
        if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND)
            Fail(FailureForErrno(FileStep::OpenForWriting, static_cast<int>(err)), where);
    } else {
        if (SameFile(IdentityOf(existing), openAlready)) {
            CloseHandle(existing);
            Fail(FailureKind::FileAlreadyOpen, where);
        }
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            // A device (NUL, CON, a port) takes the lines directly.
            handle_ = Held(existing);
            onDevice_ = true;
            return;
        }
        CloseHandle(existing);
    }

    DWORD err = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && IsNameTaken(err); ++attempt) {
        const std::string candidate = target_ + ".lumi-" + RandomSuffix();
        EndingSignalsHeld held;
        // Shared for deletion, so the console control handler can remove it
        // while it is being written.
        HANDLE file = CreateFileA(candidate.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        err = GetLastError();
        if (file != INVALID_HANDLE_VALUE) {
            handle_ = Held(file);
            newName_ = candidate;
            SetPendingFile(newName_);
            break;
        }
    }
    if (!newName_.empty()) {
        // What a hidden or system output was stays so once it is replaced, as
        // an existing output keeps its permission bits on Linux. Zero times in
        // the record leave the new file's own.
        constexpr DWORD kKept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kKept;
        if (basic.FileAttributes != 0 &&
            !SetFileInformationByHandle(AsHandle(handle_), FileBasicInfo, &basic, sizeof basic)) {
            const DWORD cause = GetLastError();
            CloseHandle(AsHandle(handle_));
            handle_ = kNoHandle;
            RemoveNewFile();
            Fail(FailureForErrno(FileStep::OpenForWriting, static_cast<int>(cause)),
                 AtStep(where, location::kCreateNewStep));
        }
        return;
    }
    if (!NoNewFileCanBeMadeThere(err)) {
        Fail(FailureForErrno(FileStep::OpenForWriting, static_cast<int>(err)),
             AtStep(where, location::kCreateNewStep));
    }
    // No new file can be made in that directory: written in place, as always
    // (which then fails, if it must, just as it always did).
    HANDLE file = CreateFileA(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) FailWithLastError(FileStep::OpenForWriting, where);
    handle_ = Held(file);
    onDevice_ = GetFileType(file) != FILE_TYPE_DISK;
    if (!onDevice_ && !SetEndOfFile(file)) FailWithLastError(FileStep::OpenForWriting, where);
}

OutputReplacement::~OutputReplacement() {
    if (handle_ != kNoHandle) CloseHandle(AsHandle(handle_));
    RemoveNewFile();
}

void OutputReplacement::RemoveNewFile() {
    if (newName_.empty()) return;
    EndingSignalsHeld held;
    DeleteFileA(newName_.c_str());
    ClearPendingFile();
    newName_.clear();
}

void OutputReplacement::WriteAll(const char* bytes, std::size_t count) {
    WriteFully(AsHandle(handle_), bytes, count, onDevice_, AtStep(where_, location::kWriteStep));
}

void OutputReplacement::Commit() {
    HANDLE file = AsHandle(handle_);
    if (newName_.empty()) {
        handle_ = kNoHandle;
        if (!CloseHandle(file))
            FailWithLastError(FileStep::Writing, AtStep(where_, location::kCloseStep), onDevice_);
        return;
    }
    // A file system that keeps nothing to flush (ERROR_INVALID_FUNCTION) has
    // nothing to do.
    if (!FlushFileBuffers(file) && GetLastError() != ERROR_INVALID_FUNCTION)
        FailWithLastError(FileStep::Writing, AtStep(where_, location::kSyncStep));
    handle_ = kNoHandle;
    if (!CloseHandle(file))
        FailWithLastError(FileStep::Writing, AtStep(where_, location::kCloseStep));
    {
        EndingSignalsHeld held;
        // Not ReplaceFileW, which can leave neither file under the name when
        // it fails halfway. The write-through flag returns only once the
        // rename is on the disk, so the directory needs no sync of its own.
        if (!MoveFileExW(Wide(newName_).c_str(), Wide(target_).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            FailWithLastError(FileStep::OpenForWriting, AtStep(where_, location::kRenameStep));
        ClearPendingFile();
        newName_.clear();
    }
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
