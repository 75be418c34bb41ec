#include "platform/native_path.h"

#include <windows.h>

#include "platform/windows_names.h"

namespace os {

namespace {

// Always from UTF-8, whatever the process's setting: the run's names are.
std::wstring Utf8Win32Name(const std::string& name) {
    return Win32Name(name, NameEncoding::Utf8);
}

}  // namespace

void TakeNamesInUtf8() {
    UseNameEncoding(NameEncoding::Utf8);
}

std::filesystem::path NativePath(const std::string& name) {
    return std::filesystem::path(Utf8Win32Name(name));
}

// GetFileAttributesW rather than std::filesystem::status: the C runtime's
// stat, which that uses, refuses names with '?', so every long-form name.
EntryType EntryAt(const std::string& name, std::error_code& error) {
    error.clear();
    const DWORD attributes = GetFileAttributesW(Utf8Win32Name(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryType::Directory
                                                            : EntryType::Other;
    const DWORD cause = GetLastError();
    if (cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND) return EntryType::Missing;
    error = std::error_code(static_cast<int>(cause), std::system_category());
    return EntryType::Other;
}

// NUL, CON and the ports are character devices; a pipe is a pipe.
bool IsComparableFile(const std::string& name) {
    HANDLE file = CreateFileW(Utf8Win32Name(name).c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool onDisk = GetFileType(file) == FILE_TYPE_DISK &&
                        GetFileInformationByHandle(file, &info) != 0 &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(file);
    return onDisk;
}

}  // namespace os
