#include "platform/file_reading.h"

#include <windows.h>

#include "platform/windows_names.h"

namespace os {

WholeFile ReadRegularFile(const std::string& path) {
    WholeFile file;
    // Opening NUL, CON or a pipe's name returns at once; only reading from
    // them would wait or never end.
    const HANDLE handle = CreateFileW(Win32Name(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        file.error = static_cast<int>(GetLastError());
        return file;
    }
    file.opened = true;
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_CHAR:
            file.kind = FileKind::Device;
            break;
        case FILE_TYPE_PIPE:
            file.kind = FileKind::Pipe;
            break;
        default:
            file.kind = FileKind::Other;
            break;
    }
    if (file.kind == FileKind::Regular) {
        LARGE_INTEGER size{};
        if (GetFileSizeEx(handle, &size) && size.QuadPart > 0)
            file.bytes.resize(static_cast<std::size_t>(size.QuadPart));
        std::size_t got = 0;
        for (;;) {
            if (got == file.bytes.size()) file.bytes.resize(got + (1 << 16));
            const std::size_t room = file.bytes.size() - got;
            const DWORD chunk = room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room);
            DWORD n = 0;
            if (!ReadFile(handle, file.bytes.data() + got, chunk, &n, nullptr)) {
                file.error = static_cast<int>(GetLastError());
                break;
            }
            if (n == 0) break;
            got += n;
        }
        file.bytes.resize(got);
    }
    CloseHandle(handle);
    return file;
}

}  // namespace os
