// Windows file access through the Win32 API: binary, with 64-bit sizes and
// offsets, and the cause of a failure taken from GetLastError().
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/ending_signals.h"
#include "platform/long_name_windows.h"

namespace converters {

namespace {

HANDLE AsHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}
std::intptr_t AsStored(HANDLE h) {
    return reinterpret_cast<std::intptr_t>(h);
}

// One ReadFile or WriteFile call moves at most this much.
constexpr std::size_t kMaxTransfer = 1u << 30;

std::size_t ReadFully(HANDLE h, std::uint8_t* into, std::size_t size, int& error) {
    std::size_t got = 0;
    while (got < size) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(std::min(size - got, kMaxTransfer));
        if (!ReadFile(h, into + got, want, &n, nullptr)) {
            const DWORD cause = GetLastError();
            // A pipe whose writer is gone has simply ended.
            if (cause != ERROR_BROKEN_PIPE && cause != ERROR_HANDLE_EOF)
                error = static_cast<int>(cause);
            break;
        }
        if (n == 0) break;
        got += n;
    }
    return got;
}

HANDLE OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags) {
    return CreateFileW(Win32Name(path).c_str(), access, share, nullptr, disposition, flags,
                       nullptr);
}

std::string SystemMessage(int code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length != 0 && text ? std::string(text, length) : std::string();
    if (text) LocalFree(text);
    // The system's texts end in a full stop and CR LF; the diagnostic line
    // supplies its own end.
    while (!message.empty() &&
           (message.back() == '\r' || message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (!message.empty() && message.back() == '.') message.pop_back();
    if (message.empty()) message = "error " + std::to_string(code);
    return message;
}

std::string RandomSuffix() {
    static std::mt19937_64 random{std::random_device{}() ^
                                  (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                                  GetTickCount64()};
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

// Creation failures that mean "not here" (a directory this user may not
// write, a write-protected medium, a name too long for the file system), after
// which the output is written in place, as it could be before the new file
// existed.
bool NoNewFileHere(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
           error == ERROR_FILENAME_EXCED_RANGE;
}

// The old file's attributes that the new one takes over; read-only is refused
// before, and the others describe the old file's storage, not its use.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

ImageFile::~ImageFile() {
    Close();
}

bool ImageFile::Open(const std::string& path) {
    // A directory cannot be opened without backup semantics: access denied.
    const HANDLE h = OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(GetLastError());
        return false;
    }
    handle_ = AsStored(h);
    return true;
}

bool ImageFile::Close() {
    if (AsHandle(handle_) == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(AsHandle(handle_)) != 0;
    handle_ = AsStored(INVALID_HANDLE_VALUE);
    return closed;
}

std::size_t ImageFile::Read(std::uint8_t* into, std::size_t size) {
    if (error_ != 0) return 0;
    return ReadFully(AsHandle(handle_), into, size, error_);
}

bool ImageFile::ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) {
    if (error_ != 0) return false;
    const HANDLE h = AsHandle(handle_);
    LARGE_INTEGER fileSize;
    // Only a disk file has an end to count back from.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &fileSize) ||
        static_cast<std::uint64_t>(fileSize.QuadPart) < fromEnd)
        return false;
    LARGE_INTEGER position;
    position.QuadPart = fileSize.QuadPart - static_cast<LONGLONG>(fromEnd);
    if (!SetFilePointerEx(h, position, nullptr, FILE_BEGIN)) return false;
    return ReadFully(h, into, size, error_) == size;
}

std::string ImageFile::ErrorText() const {
    return SystemMessage(error_);
}

HeaderFile::~HeaderFile() {
    Discard();
}

bool HeaderFile::Open(const std::string& path) {
    PrepareForEndingRequests();
    // Not every file system enforces the read-only attribute (wine run as
    // root writes through it), so it is looked at first; a directory is
    // refused by the open below.
    const std::wstring name = Win32Name(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error_ = ERROR_ACCESS_DENIED;
        return false;
    }
    // Opening for writing without emptying refuses what writing in place
    // would refuse, before anything is made.
    HANDLE existing = CreateFileW(name.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        // A device (NUL, CON) or a pipe is written directly. A symbolic link
        // or junction is written through, in place: the new file would
        // otherwise replace the link itself.
        if (GetFileType(existing) != FILE_TYPE_DISK ||
            (attributes != INVALID_FILE_ATTRIBUTES &&
             (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
            mode_ = GetFileType(existing) == FILE_TYPE_DISK ? Mode::InPlace : Mode::Direct;
            if (mode_ == Mode::InPlace && !SetEndOfFile(existing)) {
                error_ = static_cast<int>(GetLastError());
                CloseHandle(existing);
                return false;
            }
            handle_ = AsStored(existing);
            return true;
        }
    } else {
        const DWORD cause = GetLastError();
        // A missing directory is reported by the creation below, like a
        // missing file that cannot be made.
        if (cause != ERROR_FILE_NOT_FOUND && cause != ERROR_PATH_NOT_FOUND) {
            error_ = static_cast<int>(cause);
            return false;
        }
    }

    // The new file lies in the same directory, so the rename never crosses a
    // volume. Deletion is shared so that an ending request can remove it by
    // name while it is open.
    target_ = path;
    const DWORD keep = existing != INVALID_HANDLE_VALUE && attributes != INVALID_FILE_ATTRIBUTES
                           ? attributes & kKeptAttributes
                           : 0;
    HANDLE created = INVALID_HANDLE_VALUE;
    DWORD createError = 0;
    {
        EndingRequestsHeld held;
        for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
            newFile_ = target_ + ".lumi-" + RandomSuffix();
            if (!RemoveOnEndingRequest(newFile_.c_str())) {
                createError = ERROR_INVALID_NAME;
                break;
            }
            created =
                OpenFile(newFile_, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         CREATE_NEW, keep != 0 ? keep : FILE_ATTRIBUTE_NORMAL);
            createError = created == INVALID_HANDLE_VALUE ? GetLastError() : 0;
            if (created == INVALID_HANDLE_VALUE) RemoveOnEndingRequest(nullptr);
            if (createError != ERROR_FILE_EXISTS && createError != ERROR_ALREADY_EXISTS) break;
        }
    }
    if (created != INVALID_HANDLE_VALUE) {
        if (existing != INVALID_HANDLE_VALUE) CloseHandle(existing);
        mode_ = Mode::Replace;
        handle_ = AsStored(created);
        return true;
    }
    newFile_.clear();
    if (!NoNewFileHere(createError)) {
        if (existing != INVALID_HANDLE_VALUE) CloseHandle(existing);
        error_ = static_cast<int>(createError);
        return false;
    }
    if (existing != INVALID_HANDLE_VALUE) {
        if (!SetEndOfFile(existing)) {
            error_ = static_cast<int>(GetLastError());
            CloseHandle(existing);
            return false;
        }
    } else {
        existing = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing == INVALID_HANDLE_VALUE) {
            error_ = static_cast<int>(GetLastError());
            return false;
        }
    }
    mode_ = Mode::InPlace;
    handle_ = AsStored(existing);
    return true;
}

void HeaderFile::Write(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(size, kMaxTransfer));
        if (!WriteFile(AsHandle(handle_), data, chunk, &n, nullptr)) {
            error_ = static_cast<int>(GetLastError());
        } else if (n == 0) {
            error_ = ERROR_WRITE_FAULT;
        } else {
            data += n;
            size -= n;
        }
    }
}

bool HeaderFile::Commit() {
    const HANDLE h = AsHandle(handle_);
    if (h == INVALID_HANDLE_VALUE) return error_ == 0;
    if (mode_ == Mode::Replace && error_ == 0 && !FlushFileBuffers(h))
        error_ = static_cast<int>(GetLastError());
    if (!CloseHandle(h) && error_ == 0) error_ = static_cast<int>(GetLastError());
    handle_ = AsStored(INVALID_HANDLE_VALUE);
    if (mode_ != Mode::Replace) return error_ == 0;
    if (error_ != 0) {
        Discard();
        return false;
    }
    // Not ReplaceFileW, which can leave neither file under the name when it
    // fails half-way; write-through makes the rename durable before it returns.
    EndingRequestsHeld held;
    if (!MoveFileExW(Win32Name(newFile_).c_str(), Win32Name(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error_ = static_cast<int>(GetLastError());
        DeleteFileW(Win32Name(newFile_).c_str());
    }
    RemoveOnEndingRequest(nullptr);
    newFile_.clear();
    return error_ == 0;
}

void HeaderFile::Discard() {
    if (AsHandle(handle_) != INVALID_HANDLE_VALUE) {
        CloseHandle(AsHandle(handle_));
        handle_ = AsStored(INVALID_HANDLE_VALUE);
    }
    if (newFile_.empty()) return;
    EndingRequestsHeld held;
    DeleteFileW(Win32Name(newFile_).c_str());
    RemoveOnEndingRequest(nullptr);
    newFile_.clear();
}

std::string HeaderFile::ErrorText() const {
    return SystemMessage(error_);
}

}  // namespace converters
