// The converters' Win32 file access: exact bytes, 64-bit offsets, and the
// system's own cause for each failure.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <string>

#include "platform/files.h"

namespace {

using converters::FilePcxInput;
using converters::HeaderFile;
using namespace std::string_literals;

// The cause as printed: the system's text for `code` without its full stop and
// line end.
::testing::AssertionResult IsCause(const std::string& text, DWORD code) {
    // FormatMessageA allocates the buffer itself here and stores its address through the cast
    // pointer, so the caller must free it with LocalFree. When the system has no text for `code`,
    // `message` stays null, `full` is empty and no cause can match.
    char* message = nullptr;
    FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    const std::string full = message ? message : "";
    if (message) LocalFree(message);
    // The text must be non-empty, must not end in a stop, blank or line end, must begin `full`,
    // and only such characters may follow it there. Against "Denied here.\r\n", "Denied here"
    // matches, "Denied" fails because " here" is left over, and "Denied here." fails on its last
    // character.
    const bool matches = !text.empty() &&
                         std::string(". \r\n").find(text.back()) == std::string::npos &&
                         full.compare(0, text.size(), text) == 0 &&
                         full.find_first_not_of(". \r\n", text.size()) == std::string::npos;
    if (matches) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << text << "\" is not the cause \"" << full << "\"";
}

// A fresh directory under the temporary directory, removed with its files.
class ScratchDir {
  public:
    // The process id keeps test programs that run side by side apart, the tick count successive
    // directories of one program. GetTempPathA's result already ends in a backslash, so none is
    // added.
    ScratchDir() {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        path_ = std::string(base) + "lumi-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(GetTickCount64());
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    // Clears a single level only: a test that makes a subdirectory here would leave it behind, and
    // RemoveDirectoryA removes nothing but an empty directory.
    ~ScratchDir() {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((path_ + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = path_ + "\\" + found.cFileName;
                // Windows refuses to delete a read-only file, and one test leaves such a file
                // behind.
                SetFileAttributesA(name.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(name.c_str());
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        RemoveDirectoryA(path_.c_str());
    }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Makes a single read of up to 65536 bytes, enough for the small files of these tests. A failed
// open comes back as text, so the caller's comparison fails and shows the cause.
std::string ReadAll(const std::string& path) {
    FilePcxInput in;
    if (!in.Open(path)) return "cannot open: " + in.ErrorText();
    std::string bytes(1 << 16, '\0');
    bytes.resize(in.Read(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

// A failed ASSERT returns from this helper only; the calling test goes on. Write's outcome is not
// looked at here, Close's is.
void WriteAll(const std::string& path, const std::string& bytes) {
    HeaderFile out;
    ASSERT_TRUE(out.Open(path)) << out.ErrorText();
    out.Write(bytes.data(), bytes.size());
    ASSERT_TRUE(out.Close()) << out.ErrorText();
}

TEST(HeaderFile, WritesLineEndsAsGiven) {
    ScratchDir dir;
    // The `s` suffix keeps the zero byte and the "z" after it; a plain literal would end there.
    // Text mode would turn a lone "\n" into "\r\n" and take 0x1A for the end of the file.
    const std::string bytes = "a\r\nb\nc\r\r\n\x1A\0z"s;
    WriteAll(dir / "out.h", bytes);
    EXPECT_EQ(ReadAll(dir / "out.h"), bytes);
}

TEST(HeaderFile, EmptiesAnExistingFile) {
    ScratchDir dir;
    WriteAll(dir / "out.h", std::string(5000, 'x'));
    // If the file kept its old length, 4997 of the x's would follow "new".
    WriteAll(dir / "out.h", "new");
    EXPECT_EQ(ReadAll(dir / "out.h"), "new");
}

TEST(HeaderFile, RefusesAReadOnlyFileAndLeavesIt) {
    ScratchDir dir;
    WriteAll(dir / "old.h", "keep");
    ASSERT_TRUE(SetFileAttributesA((dir / "old.h").c_str(), FILE_ATTRIBUTE_READONLY));
    HeaderFile out;
    EXPECT_FALSE(out.Open(dir / "old.h"));
    EXPECT_TRUE(IsCause(out.ErrorText(), ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadAll(dir / "old.h"), "keep");
}

TEST(HeaderFile, NamesTheCauseOfAMissingDirectory) {
    ScratchDir dir;
    HeaderFile out;
    // The folder "none" does not exist, which Windows reports as a missing path, unlike a missing
    // name in an existing folder, which is ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(out.Open(dir / "none\\out.h"));
    EXPECT_TRUE(IsCause(out.ErrorText(), ERROR_PATH_NOT_FOUND));
}

TEST(FilePcxInput, NamesTheCauseOfAMissingFile) {
    ScratchDir dir;
    FilePcxInput in;
    EXPECT_FALSE(in.Open(dir / "nope.pcx"));
    EXPECT_TRUE(IsCause(in.ErrorText(), ERROR_FILE_NOT_FOUND));
}

TEST(FilePcxInput, RefusesADirectory) {
    ScratchDir dir;
    FilePcxInput in;
    EXPECT_FALSE(in.Open(dir.path()));
    EXPECT_TRUE(IsCause(in.ErrorText(), ERROR_ACCESS_DENIED));
}

TEST(FilePcxInput, ReadsFromTheEndPastFourGigabytes) {
    ScratchDir dir;
    const std::string path = dir / "big.pcx";
    // A sparse file of 5 GiB whose last bytes are the palette block.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    // Keeps the unwritten gigabytes from taking disk space. The result is not checked, since the
    // assertions need only the file's length and its last bytes.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER at;
    // Four bytes written at 5368709116 end the file at exactly 5 GiB. An offset cut to 32 bits
    // would land 4 bytes short of 1 GiB instead.
    at.QuadPart = (5LL << 30) - 4;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    DWORD written = 0;
    // The literal is split because a hex escape takes every hex digit that follows, and a, b and c
    // are hex digits.
    ASSERT_TRUE(WriteFile(h,
                          "\x0C"
                          "abc",
                          4, &written, nullptr));
    // The handle was opened with no sharing, so the file can't be opened again until it is closed.
    CloseHandle(h);

    FilePcxInput in;
    ASSERT_TRUE(in.Open(path)) << in.ErrorText();
    std::uint8_t block[4] = {};
    ASSERT_TRUE(in.ReadFromEnd(4, block, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4),
              "\x0C"
              "abc");
    // One byte more than the file holds has no starting offset, so the read must be refused.
    EXPECT_FALSE(in.ReadFromEnd((5ULL << 30) + 1, block, 4));
    EXPECT_TRUE(in.Close());
}

}  // namespace
