// Windows file access through the Win32 API: binary, with 64-bit sizes and
// offsets, and the cause of a failure taken from GetLastError().
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/files.h"

namespace converters {

namespace {

// The descriptor fields hold the file's handle. Windows keeps kernel handles
// within 32 bits so that they can be shared with 32-bit processes, which makes
// the round trip through HandleToLong and LongToHandle exact; -1 stays
// INVALID_HANDLE_VALUE.
HANDLE AsHandle(int fd) {
    return LongToHandle(fd);
}
int AsDescriptor(HANDLE h) {
    return HandleToLong(h);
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

// Win32 takes names of up to MAX_PATH characters, unless they come in the long
// form "\\?\C:\...". A name whose full path is longer is handed over in that
// form, so there is no length limit; shorter names stay as typed, with the
// usual name rules (/ for \, trailing dots and blanks dropped).
std::optional<std::wstring> LongName(const std::string& path) {
    const int length =
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::nullopt;
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return std::nullopt;
    full.resize(written);
    if (full.size() < MAX_PATH || full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return std::nullopt;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

HANDLE OpenFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                DWORD flags) {
    if (const auto name = LongName(path))
        return CreateFileW(name->c_str(), access, share, nullptr, disposition, flags, nullptr);
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

DWORD Attributes(const std::string& path) {
    if (const auto name = LongName(path)) return GetFileAttributesW(name->c_str());
    return GetFileAttributesA(path.c_str());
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

}  // namespace

FilePcxInput::~FilePcxInput() {
    Close();
}

bool FilePcxInput::Open(const std::string& path) {
    const HANDLE h = OpenFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(GetLastError());
        return false;
    }
    fd_ = AsDescriptor(h);
    return true;
}

bool FilePcxInput::Close() {
    if (fd_ == -1) return true;
    const bool closed = CloseHandle(AsHandle(fd_)) != 0;
    fd_ = -1;
    return closed;
}

std::size_t FilePcxInput::Read(std::uint8_t* into, std::size_t size) {
    if (error_ != 0) return 0;
    return ReadFully(AsHandle(fd_), into, size, error_);
}

bool FilePcxInput::ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) {
    if (error_ != 0) return false;
    const HANDLE h = AsHandle(fd_);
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

std::string FilePcxInput::ErrorText() const {
    return SystemMessage(error_);
}

HeaderFile::~HeaderFile() {
    Close();
}

bool HeaderFile::Open(const std::string& path) {
    // CREATE_ALWAYS empties an existing file and refuses one with the
    // read-only attribute. Not every file system enforces the attribute (wine
    // run as root writes through it), so it is looked at first as well.
    const DWORD attributes = Attributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error_ = ERROR_ACCESS_DENIED;
        return false;
    }
    const HANDLE h =
        OpenFile(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = static_cast<int>(GetLastError());
        return false;
    }
    fd_ = AsDescriptor(h);
    return true;
}

void HeaderFile::Write(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(std::min(size, kMaxTransfer));
        if (!WriteFile(AsHandle(fd_), data, chunk, &n, nullptr)) {
            error_ = static_cast<int>(GetLastError());
        } else if (n == 0) {
            error_ = ERROR_WRITE_FAULT;
        } else {
            data += n;
            size -= n;
        }
    }
}

bool HeaderFile::Close() {
    if (fd_ == -1) return error_ == 0;
    if (!CloseHandle(AsHandle(fd_)) && error_ == 0) error_ = static_cast<int>(GetLastError());
    fd_ = -1;
    return error_ == 0;
}

std::string HeaderFile::ErrorText() const {
    return SystemMessage(error_);
}

}  // namespace converters
