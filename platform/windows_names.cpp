#include "platform/windows_names.h"

#include <windows.h>

#include <atomic>

namespace os {

namespace {

std::atomic<NameEncoding> gEncoding{NameEncoding::CodePage};

UINT CodePageFor(NameEncoding encoding) {
    if (encoding == NameEncoding::Utf8) return CP_UTF8;
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

}  // namespace

void UseNameEncoding(NameEncoding encoding) {
    gEncoding = encoding;
}

NameEncoding ProcessNameEncoding() {
    return gEncoding;
}

std::wstring Win32Name(const std::string& path, NameEncoding encoding) {
    const UINT codePage = CodePageFor(encoding);
    const int length =
        MultiByteToWideChar(codePage, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, path.data(), static_cast<int>(path.size()), wide.data(),
                        length);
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

std::wstring Win32Name(const std::string& path) {
    return Win32Name(path, ProcessNameEncoding());
}

std::string NarrowName(const std::wstring& name, NameEncoding encoding) {
    const UINT codePage = CodePageFor(encoding);
    const int length = WideCharToMultiByte(codePage, 0, name.data(), static_cast<int>(name.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, name.data(), static_cast<int>(name.size()), narrow.data(),
                        length, nullptr, nullptr);
    return narrow;
}

std::string NarrowName(const std::wstring& name) {
    return NarrowName(name, ProcessNameEncoding());
}

}  // namespace os
