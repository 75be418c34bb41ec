// Helpers of the tests that run inside a Windows build (under wine): a scratch
// directory of the Win32 API and console input events as the system hands
// them over.
#pragma once

#include <windows.h>

#include <string>

namespace winsupport {

// A fresh directory under the temporary directory, removed with everything
// in it, read-only files and subdirectories included.
class ScratchDir {
  public:
    ScratchDir() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        static int made = 0;
        path_ = std::string(base) + "lumi-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64()) + "-" + std::to_string(++made);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~ScratchDir() { RemoveTree(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
    const std::string& path() const { return path_; }

  private:
    static void RemoveTree(const std::string& dir) {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string leaf = found.cFileName;
                if (leaf == "." || leaf == "..") continue;
                const std::string name = dir + "\\" + leaf;
                SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(name);
                else
                    DeleteFileA(name.c_str());
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        RemoveDirectoryA(dir.c_str());
    }

    std::string path_;
};

// A key event: pressed (`down`) or released, its virtual key, the character
// it gives (0: none) and the control keys held with it.
inline INPUT_RECORD KeyRecord(bool down, WORD virtualKey, char character, DWORD controlKeys = 0,
                              WORD repeats = 1) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = repeats;
    r.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    r.Event.KeyEvent.uChar.AsciiChar = character;
    r.Event.KeyEvent.dwControlKeyState = controlKeys;
    return r;
}

// An input event that is no key: MOUSE_EVENT, FOCUS_EVENT and the like.
inline INPUT_RECORD OtherRecord(WORD type) {
    INPUT_RECORD r{};
    r.EventType = type;
    return r;
}

}  // namespace winsupport
