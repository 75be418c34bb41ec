#include "lumi/run/native_path.h"

#include <windows.h>

namespace lumi::run {

namespace {

std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

// Shorter names stay as typed, with the usual name rules (/ for \, trailing
// dots and blanks dropped); only a full path of MAX_PATH characters or more
// goes over in the long form, which takes the name literally.
std::wstring Win32Name(const std::string& name) {
    const std::wstring wide = WideFromUtf8(name);
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return wide;
    full.resize(written);
    if (full.size() < MAX_PATH || full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0)
        return wide;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace

std::filesystem::path NativePath(const std::string& name) {
    return std::filesystem::path(Win32Name(name));
}

// GetFileAttributesW rather than std::filesystem::status: the C runtime's
// stat, which that uses, refuses names with '?', so every long-form name.
EntryType EntryAt(const std::string& name, std::error_code& error) {
    error.clear();
    const DWORD attributes = GetFileAttributesW(Win32Name(name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryType::Directory
                                                            : EntryType::Other;
    const DWORD cause = GetLastError();
    if (cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND) return EntryType::Missing;
    error = std::error_code(static_cast<int>(cause), std::system_category());
    return EntryType::Other;
}

}  // namespace lumi::run
