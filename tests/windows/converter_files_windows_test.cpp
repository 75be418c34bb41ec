// The converters' Win32 file access: exact bytes, 64-bit offsets, the
// system's own cause for each failure, and a header that replaces the old file
// only once it is complete.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "header_file.h"
#include "platform/input_stream.h"
#include "windows_scratch.h"

namespace {

using converters::HeaderFile;
using os::InputStream;
using namespace std::string_literals;

// The cause as printed: the system's text for `code` without its full stop and
// line end.
::testing::AssertionResult IsCause(const std::string& text, DWORD code) {
    char* message = nullptr;
    FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    const std::string full = message ? message : "";
    if (message) LocalFree(message);
    const bool matches = !text.empty() &&
                         std::string(". \r\n").find(text.back()) == std::string::npos &&
                         full.compare(0, text.size(), text) == 0 &&
                         full.find_first_not_of(". \r\n", text.size()) == std::string::npos;
    if (matches) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << text << "\" is not the cause \"" << full << "\"";
}

using winsupport::ScratchDir;

std::string ReadAll(const std::string& path) {
    InputStream in;
    if (!in.Open(path)) return "cannot open: " + in.ErrorText();
    std::string bytes(1 << 16, '\0');
    bytes.resize(in.Read(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    HeaderFile out;
    ASSERT_TRUE(out.Open(path)) << out.ErrorText();
    out.Write(bytes.data(), bytes.size());
    ASSERT_TRUE(out.Commit()) << out.ErrorText();
}

// The names in a directory, sorted.
std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The name the new file has while it is written: OUTPUT.lumi-XXXXXX.
bool IsNewFileOf(const std::string& name, const std::string& output) {
    const std::string prefix = output + ".lumi-";
    return name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0;
}

const std::string kOld = "the old header, which must survive\r\n";

TEST(HeaderFile, WritesLineEndsAsGiven) {
    ScratchDir dir;
    const std::string bytes = "a\r\nb\nc\r\r\n\x1A\0z"s;
    WriteAll(dir / "out.h", bytes);
    EXPECT_EQ(ReadAll(dir / "out.h"), bytes);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.h"});
}

TEST(HeaderFile, OldFileStaysUntilTheNewOneIsComplete) {
    ScratchDir dir;
    WriteAll(dir / "out.h", kOld + kOld + kOld);
    {
        HeaderFile out;
        ASSERT_TRUE(out.Open(dir / "out.h")) << out.ErrorText();
        out.Write("new", 3);
        // Written but not committed: the old file as it was, the new one beside it.
        EXPECT_EQ(ReadAll(dir / "out.h"), kOld + kOld + kOld);
        const auto names = Entries(dir.path());
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "out.h");
        EXPECT_TRUE(IsNewFileOf(names[1], "out.h")) << names[1];
        ASSERT_TRUE(out.Commit()) << out.ErrorText();
    }
    EXPECT_EQ(ReadAll(dir / "out.h"), "new");
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.h"});
}

TEST(HeaderFile, WithoutCommitTheNewFileGoesAndTheOldStays) {
    ScratchDir dir;
    WriteAll(dir / "out.h", kOld);
    {
        HeaderFile out;
        ASSERT_TRUE(out.Open(dir / "out.h")) << out.ErrorText();
        out.Write("partial", 7);
    }
    EXPECT_EQ(ReadAll(dir / "out.h"), kOld);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.h"});
    {
        HeaderFile out;
        ASSERT_TRUE(out.Open(dir / "new.h")) << out.ErrorText();
        out.Write("partial", 7);
    }
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.h"});
}

TEST(HeaderFile, FailedRenameKeepsTheOldFileAndRemovesTheNewOne) {
    ScratchDir dir;
    WriteAll(dir / "out.h", kOld);
    // Another program holds the old file open and lets nobody delete or rename it.
    const HANDLE holder =
        CreateFileA((dir / "out.h").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    HeaderFile out;
    ASSERT_TRUE(out.Open(dir / "out.h")) << out.ErrorText();
    out.Write("new", 3);
    EXPECT_FALSE(out.Commit());
    EXPECT_FALSE(out.ErrorText().empty());
    CloseHandle(holder);
    EXPECT_EQ(ReadAll(dir / "out.h"), kOld);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"out.h"});
}

TEST(HeaderFile, RefusesAReadOnlyFileBeforeAnythingIsMade) {
    ScratchDir dir;
    WriteAll(dir / "old.h", kOld);
    ASSERT_TRUE(SetFileAttributesA((dir / "old.h").c_str(), FILE_ATTRIBUTE_READONLY));
    HeaderFile out;
    EXPECT_FALSE(out.Open(dir / "old.h"));
    EXPECT_TRUE(IsCause(out.ErrorText(), ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadAll(dir / "old.h"), kOld);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"old.h"});
}

TEST(HeaderFile, RefusesADirectoryBeforeAnythingIsMade) {
    ScratchDir dir;
    ASSERT_TRUE(CreateDirectoryA((dir / "gfx").c_str(), nullptr));
    HeaderFile out;
    EXPECT_FALSE(out.Open(dir / "gfx"));
    EXPECT_TRUE(IsCause(out.ErrorText(), ERROR_ACCESS_DENIED));
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"gfx"});
    RemoveDirectoryA((dir / "gfx").c_str());
}

TEST(HeaderFile, NamesTheCauseOfAMissingDirectory) {
    ScratchDir dir;
    HeaderFile out;
    EXPECT_FALSE(out.Open(dir / "none\\out.h"));
    EXPECT_TRUE(IsCause(out.ErrorText(), ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST(HeaderFile, NullDeviceIsWrittenDirectly) {
    ScratchDir dir;
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    {
        HeaderFile out;
        EXPECT_TRUE(out.Open("NUL")) << out.ErrorText();
        out.Write("new", 3);
        EXPECT_TRUE(out.Commit()) << out.ErrorText();
    }
    SetCurrentDirectoryA(before);
    EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST(HeaderFile, DiskFullIsReportedWithItsCause) {
    // wine shows the Linux root as drive Z:, so its always-full device is there.
    const std::string full = "Z:\\dev\\full";
    const HANDLE probe =
        CreateFileA(full.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no always-full device (Z:\\dev\\full under wine)";
    CloseHandle(probe);
    HeaderFile out;
    ASSERT_TRUE(out.Open(full)) << out.ErrorText();
    const std::string block(1 << 16, 'x');
    out.Write(block.data(), block.size());
    EXPECT_FALSE(out.Commit());
    EXPECT_TRUE(IsCause(out.ErrorText(), ERROR_DISK_FULL) ||
                IsCause(out.ErrorText(), ERROR_HANDLE_DISK_FULL))
        << out.ErrorText();
}

TEST(HeaderFile, KeepsTheHiddenAttribute) {
    ScratchDir dir;
    WriteAll(dir / "out.h", kOld);
    ASSERT_TRUE(SetFileAttributesA((dir / "out.h").c_str(), FILE_ATTRIBUTE_HIDDEN));
    WriteAll(dir / "out.h", "new");
    EXPECT_EQ(ReadAll(dir / "out.h"), "new");
    const DWORD attributes = GetFileAttributesA((dir / "out.h").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(HeaderFile, ReplacesAFileUnderALongPath) {
    ScratchDir dir;
    // Each step stays under MAX_PATH; the whole name goes far beyond it.
    std::wstring deep =
        std::wstring(L"\\\\?\\") + std::wstring(dir.path().begin(), dir.path().end());
    std::string path = dir.path();
    std::vector<std::wstring> made;
    for (int level = 0; level < 3; ++level) {
        deep += L"\\" + std::wstring(100, L'd');
        path += "\\" + std::string(100, 'd');
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
        made.push_back(deep);
    }
    const std::string file = path + "\\out.h";
    WriteAll(file, kOld);
    WriteAll(file, "new");
    EXPECT_EQ(ReadAll(file), "new");
    const std::wstring wide = deep + L"\\out.h";
    // Only out.h is left in the deepest directory.
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((deep + L"\\*").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    EXPECT_EQ(names, std::vector<std::wstring>{L"out.h"});
    DeleteFileW(wide.c_str());
    for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

TEST(InputStream, NamesTheCauseOfAMissingFile) {
    ScratchDir dir;
    InputStream in;
    EXPECT_FALSE(in.Open(dir / "nope.pcx"));
    EXPECT_TRUE(IsCause(in.ErrorText(), ERROR_FILE_NOT_FOUND));
}

TEST(InputStream, RefusesADirectory) {
    ScratchDir dir;
    InputStream in;
    EXPECT_FALSE(in.Open(dir.path()));
    EXPECT_TRUE(IsCause(in.ErrorText(), ERROR_ACCESS_DENIED));
}

TEST(InputStream, ReadsFromTheEndPastFourGigabytes) {
    ScratchDir dir;
    const std::string path = dir / "big.pcx";
    // A sparse file of 5 GiB whose last bytes are the palette block.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD ignored = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = (5LL << 30) - 4;
    ASSERT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h,
                          "\x0C"
                          "abc",
                          4, &written, nullptr));
    CloseHandle(h);

    InputStream in;
    ASSERT_TRUE(in.Open(path)) << in.ErrorText();
    std::uint8_t block[4] = {};
    ASSERT_TRUE(in.ReadFromEnd(4, block, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 4),
              "\x0C"
              "abc");
    EXPECT_FALSE(in.ReadFromEnd((5ULL << 30) + 1, block, 4));
    EXPECT_TRUE(in.Close());
}

}  // namespace
