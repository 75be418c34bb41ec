// The Windows replacement through the wide Win32 calls, with long \\?\ names
// where a path needs them.
#include "platform/output_replacement.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/native_handle_windows.h"
#include "platform/windows_names.h"

namespace os {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One ReadFile or WriteFile call moves at most this much.
constexpr DWORD kMaxTransfer = 1u << 30;
// Another run writing the same output may hold it open for a moment (a
// parallel build); the rename is tried again for about this long, with the
// ending requests held, as it is part of putting a set in place.
constexpr ULONGLONG kRenameRetryMs = 1000;
constexpr DWORD kRenamePauseMs = 10;

// The old file's attributes that the new one takes over; read-only is refused
// before, and the others describe the old file's storage, not its use.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::size_t LastSeparator(const std::string& path) {
    return path.find_last_of("\\/:");
}

std::string DirectoryPrefix(const std::string& path) {
    const std::size_t cut = LastSeparator(path);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string BaseOf(const std::string& path) {
    const std::size_t cut = LastSeparator(path);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The file an open handle reached, by its full name.
std::string FinalName(HANDLE file) {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD got =
            GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (got == 0) return {};
        if (got < name.size()) return NarrowName(std::wstring(name.data(), got));
        name.resize(got + 1);
    }
}

// The name as the directory spells it. The rename would otherwise give the
// output the letter case it was typed with, where writing it in place kept the
// spelling it had (also what a short 8.3 name stands for).
std::string SpelledAsOnDisk(const std::string& name) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(Win32Name(name).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return name;
    FindClose(search);
    return DirectoryPrefix(name) + NarrowName(found.cFileName);
}

bool IsNameTaken(DWORD err) {
    return err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS;
}

// What another process holding the output open answers to a rename.
bool HeldByAnother(DWORD err) {
    return err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED ||
           err == ERROR_LOCK_VIOLATION;
}

}  // namespace

std::string SystemMessage(int code) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message =
        length != 0 && text ? NarrowName(std::wstring(text, length)) : std::string();
    if (text) LocalFree(text);
    // The system's texts end in a full stop and CR LF; the caller supplies
    // its own end.
    while (!message.empty() &&
           (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (!message.empty() && message.back() == '.') message.pop_back();
    if (message.empty()) message = "error " + std::to_string(code);
    return message;
}

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
    HANDLE file = CreateFileW(Win32Name(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    // Devices such as CON and NUL have no volume and file index.
    if (!known) return std::nullopt;
    return FileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool NoNewFileHere(int code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_ACCESS_DENIED:         // no right to add a file to the directory
        case ERROR_WRITE_PROTECT:         // a write-protected medium
        case ERROR_PATH_NOT_FOUND:        // a missing directory, reported by the open in place
        case ERROR_FILENAME_EXCED_RANGE:  // a name too long for the file system
        case ERROR_INVALID_NAME:
            return true;
        default:
            return false;
    }
}

OutputReplacement::OutputReplacement(ReplacementOptions options) : options_(options) {}

OutputReplacement::~OutputReplacement() {
    Discard();
}

bool OutputReplacement::Fail(FileStep step, int code) {
    if (failure_.code == 0)
        failure_ = {step, code != 0 ? code : static_cast<int>(ERROR_GEN_FAILURE)};
    return false;
}

bool OutputReplacement::Open(const std::string& path) {
    PrepareForEndingSignals();
    Discard();
    failure_ = {};
    keptUnchanged_ = hadOld_ = onDevice_ = false;
    const std::wstring name = Win32Name(path);
    // Opening for writing without emptying refuses what writing in place
    // would refuse (a directory fails as access refused), before anything is
    // made; a link is followed by the system to the file it reaches.
    HANDLE existing = CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD keep = 0;
    if (existing != INVALID_HANDLE_VALUE) {
        // A device (NUL, CON, a port, in whatever spelling) or a pipe takes
        // the bytes directly.
        if (GetFileType(existing) != FILE_TYPE_DISK) {
            onDevice_ = true;
            handle_ = AsStored(existing);
            mode_ = WriteMode::Direct;
            return true;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        GetFileInformationByHandle(existing, &info);
        // Not every file system enforces the read-only attribute (wine run as
        // root writes through it), so it is looked at here too.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            CloseHandle(existing);
            return Fail(FileStep::Open, ERROR_ACCESS_DENIED);
        }
        keep = info.dwFileAttributes & kKeptAttributes;
        hadOld_ = true;
        // A symbolic link or junction stays; the file it finally reaches is
        // replaced.
        const DWORD attributes = GetFileAttributesW(name.c_str());
        std::string reached;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            reached = FinalName(existing);
        target_ = reached.empty() ? SpelledAsOnDisk(path) : reached;
        CloseHandle(existing);
    } else {
        const DWORD cause = GetLastError();
        // Nothing there yet, or a missing directory, which the creation below
        // reports.
        if (cause != ERROR_FILE_NOT_FOUND && cause != ERROR_PATH_NOT_FOUND)
            return Fail(FileStep::Open, static_cast<int>(cause));
        target_ = path;
    }

    // The new file lies in the same directory, so the rename never crosses a
    // volume. Deletion is shared so that an ending request can remove it by
    // name while it is open.
    const std::string prefix = DirectoryPrefix(target_);
    const std::string base = BaseOf(target_);
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD createError = 0;
    bool ending = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + NewFileName(base, RandomSuffix());
        EndingSignalsHeld held;
        // Made after an ending request's clean-up, a new file would stay.
        if (Ending()) {
            ending = true;
            break;
        }
        registration_ = RemoveOnEndingSignal(candidate);
        created = CreateFileW(Win32Name(candidate).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              keep != 0 ? keep : FILE_ATTRIBUTE_NORMAL, nullptr);
        createError = created == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (created != INVALID_HANDLE_VALUE) {
            newFile_ = candidate;
            break;
        }
        Forget(registration_);
        registration_ = -1;
        if (!IsNameTaken(createError)) break;
    }
    if (ending) {
        WaitIfEnding();
        return Fail(FileStep::CreateNew, ERROR_OPERATION_ABORTED);
    }
    if (created != INVALID_HANDLE_VALUE) {
        handle_ = AsStored(created);
        mode_ = WriteMode::Replace;
        return true;
    }
    if (!NoNewFileHere(static_cast<int>(createError)) || !options_.writeInPlaceWithoutNewFile)
        return Fail(FileStep::CreateNew, static_cast<int>(createError));
    // No new file can be made in that directory: written in place (which then
    // fails, if it must, as it always did).
    HANDLE file = CreateFileW(Win32Name(target_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(FileStep::Open, static_cast<int>(GetLastError()));
    handle_ = AsStored(file);
    mode_ = WriteMode::InPlace;
    onDevice_ = GetFileType(file) != FILE_TYPE_DISK;
    if (!onDevice_ && !SetEndOfFile(file))
        return Fail(FileStep::Open, static_cast<int>(GetLastError()));
    return true;
}

bool OutputReplacement::Write(const char* data, std::size_t size) {
    if (failed() || handle_ == -1) return false;
    while (size > 0) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, kMaxTransfer));
        if (!WriteFile(AsHandle(handle_), data, chunk, &n, nullptr))
            return Fail(FileStep::Write, static_cast<int>(GetLastError()));
        if (n == 0) return Fail(FileStep::Write, onDevice_ ? ERROR_WRITE_FAULT : ERROR_DISK_FULL);
        data += n;
        size -= n;
    }
    return true;
}

bool OutputReplacement::SameContentAsOld() {
    const HANDLE mine = AsHandle(handle_);
    HANDLE old = CreateFileW(Win32Name(target_).c_str(), GENERIC_READ, kShareAll, nullptr,
                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (old == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER a{}, b{}, start{};
    bool same = GetFileSizeEx(mine, &a) && GetFileSizeEx(old, &b) && a.QuadPart == b.QuadPart &&
                SetFilePointerEx(mine, start, nullptr, FILE_BEGIN);
    std::vector<char> ours(1 << 16), theirs(1 << 16);
    while (same) {
        DWORD n = 0;
        if (!ReadFile(mine, ours.data(), static_cast<DWORD>(ours.size()), &n, nullptr)) {
            same = false;
            break;
        }
        if (n == 0) break;
        DWORD got = 0;
        while (got < n) {
            DWORD m = 0;
            if (!ReadFile(old, theirs.data() + got, n - got, &m, nullptr) || m == 0) break;
            got += m;
        }
        same = got == n && std::equal(ours.begin(), ours.begin() + n, theirs.begin());
    }
    CloseHandle(old);
    return same;
}

bool OutputReplacement::FinishNewFile() {
    const HANDLE h = AsHandle(handle_);
    if (handle_ == -1) return !failed();
    if (mode_ != WriteMode::Replace) {
        handle_ = -1;
        mode_ = WriteMode::None;
        if (!CloseHandle(h)) Fail(FileStep::Close, static_cast<int>(GetLastError()));
        return !failed();
    }
    if (failed()) {
        Discard();
        return false;
    }
    if (options_.keepWhenUnchanged && hadOld_ && SameContentAsOld()) {
        keptUnchanged_ = true;
        Discard();
        return true;
    }
    // A file system that keeps nothing to flush (ERROR_INVALID_FUNCTION) has
    // nothing to do.
    if (!FlushFileBuffers(h) && GetLastError() != ERROR_INVALID_FUNCTION) {
        Fail(FileStep::Sync, static_cast<int>(GetLastError()));
        Discard();
        return false;
    }
    handle_ = -1;
    if (!CloseHandle(h)) {
        Fail(FileStep::Close, static_cast<int>(GetLastError()));
        Discard();
        return false;
    }
    return true;
}

void OutputReplacement::KeepOldReachable() {
    if (!hadOld_) return;
    const std::string prefix = DirectoryPrefix(target_);
    const std::string base = BaseOf(target_);
    const std::wstring old = Win32Name(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = prefix + NewFileName(base, RandomSuffix());
        EndingSignalsHeld held;
        // Made after an ending request's clean-up, the link would stay; the
        // rename then refuses to go on anyway.
        if (Ending()) return;
        oldRegistration_ = RemoveOnEndingSignal(candidate);
        if (CreateHardLinkW(Win32Name(candidate).c_str(), old.c_str(), nullptr)) {
            oldFile_ = candidate;
            return;
        }
        const DWORD cause = GetLastError();
        Forget(oldRegistration_);
        oldRegistration_ = -1;
        if (!IsNameTaken(cause)) break;
    }
    // No link here (FAT, a network share without them): the old file itself
    // is moved aside with the rename.
    moveAside_ = true;
}

bool OutputReplacement::PutInPlace() {
    const auto removeNewFile = [&] {
        DeleteFileW(Win32Name(newFile_).c_str());
        Forget(registration_);
        registration_ = -1;
        newFile_.clear();
        mode_ = WriteMode::None;
        return false;
    };
    // Once an ending request has removed the new files, nothing is put in
    // place any more. The caller holds the ending requests back, so this
    // holds for the whole set: the first output's answer is every output's.
    if (Ending()) {
        Fail(FileStep::Rename, ERROR_OPERATION_ABORTED);
        return removeNewFile();
    }
    // Not ReplaceFileW, which can leave neither file under the name when it
    // fails half-way; write-through makes the rename durable before it
    // returns, so the directory needs no sync of its own. Another run holding
    // the output open for a moment is waited for, ending requests held.
    const std::wstring to = Win32Name(target_);
    const auto moveRetrying = [&](const std::wstring& from, const std::wstring& dest,
                                  DWORD flags) -> DWORD {
        const ULONGLONG giveUp = GetTickCount64() + kRenameRetryMs;
        for (;;) {
            if (MoveFileExW(from.c_str(), dest.c_str(), flags | MOVEFILE_WRITE_THROUGH)) return 0;
            const DWORD err = GetLastError();
            if (!HeldByAnother(err) || GetTickCount64() > giveUp) return err;
            Sleep(kRenamePauseMs);
        }
    };
    // Only the output's file is moved aside: a directory put at its name
    // meanwhile is left where it is, for the rename to refuse.
    if (moveAside_) {
        const DWORD there = GetFileAttributesW(to.c_str());
        if (there == INVALID_FILE_ATTRIBUTES || (there & FILE_ATTRIBUTE_DIRECTORY))
            moveAside_ = false;
    }
    if (moveAside_) {
        const std::string prefix = DirectoryPrefix(target_);
        const std::string base = BaseOf(target_);
        DWORD cause = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < 100 && IsNameTaken(cause); ++attempt) {
            const std::string candidate = prefix + NewFileName(base, RandomSuffix());
            oldRegistration_ = RemoveOnEndingSignal(candidate);
            // Without MOVEFILE_REPLACE_EXISTING: a file already there stays.
            cause = moveRetrying(to, Win32Name(candidate), 0);
            if (cause == 0) {
                oldFile_ = candidate;
                break;
            }
            Forget(oldRegistration_);
            oldRegistration_ = -1;
        }
        if (oldFile_.empty()) {
            Fail(FileStep::Rename, static_cast<int>(cause));
            return removeNewFile();
        }
    }
    if (const DWORD err = moveRetrying(Win32Name(newFile_), to, MOVEFILE_REPLACE_EXISTING)) {
        Fail(FileStep::Rename, static_cast<int>(err));
        if (moveAside_) PutBack();
        return removeNewFile();
    }
    Forget(registration_);
    registration_ = -1;
    newFile_.clear();
    mode_ = WriteMode::None;
    return true;
}

void OutputReplacement::PutBack() {
    if (oldFile_.empty()) {
        // A new output: there was no file of that name.
        if (!hadOld_) DeleteFileW(Win32Name(target_).c_str());
        return;
    }
    // Put back, the old file no longer has that name; not put back, it
    // survives under it alone, and no clean-up may remove it.
    MoveFileExW(Win32Name(oldFile_).c_str(), Win32Name(target_).c_str(),
                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    Forget(oldRegistration_);
    oldRegistration_ = -1;
    oldFile_.clear();
}

void OutputReplacement::DropOldFile() {
    moveAside_ = false;
    if (oldFile_.empty()) return;
    EndingSignalsHeld held;
    DeleteFileW(Win32Name(oldFile_).c_str());
    Forget(oldRegistration_);
    oldRegistration_ = -1;
    oldFile_.clear();
}

// Each rename was written through.
bool OutputReplacement::SyncDirectory(std::vector<std::string>&) {
    return !failed();
}

void OutputReplacement::Discard() {
    DropOldFile();
    if (handle_ != -1) {
        CloseHandle(AsHandle(handle_));
        handle_ = -1;
    }
    if (!newFile_.empty()) {
        EndingSignalsHeld held;
        DeleteFileW(Win32Name(newFile_).c_str());
        Forget(registration_);
        registration_ = -1;
        newFile_.clear();
    }
    mode_ = WriteMode::None;
}

}  // namespace os
