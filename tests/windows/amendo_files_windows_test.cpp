// amendo's Win32 file access: exact bytes, file identity, the temporary file made afresh, read back
// through this run's own handle and removed only while it is this run's, and
// the output replaced as a whole.
#include <gtest/gtest.h>
#include <windows.h>
#undef DeleteFile

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "error_locations.h"
#include "files.h"
#include "platform/ending_signals.h"
#include "windows_scratch.h"

namespace amendo {
namespace {

using namespace std::string_literals;
using S = FileStep;
using K = FailureKind;

using winsupport::ScratchDir;

constexpr ErrorLocation kHere{0x1234, 0x0100};

void Put(const std::string& path, const std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    CloseHandle(h);
}

std::string Drain(InputFile& in) {
    std::string bytes;
    char block[7];  // small, so reads end in the middle of the data
    while (std::size_t got = in.ReadSome(block, sizeof block)) bytes.append(block, got);
    return bytes;
}

std::string Get(const std::string& path) {
    InputFile in(path, kHere);
    return Drain(in);
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<FatalError> FailureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const FatalError& e) {
        return e;
    }
    ADD_FAILURE() << "the step did not fail";
    return std::nullopt;
}

FailureKind Failure(const std::function<void()>& step) {
    const std::optional<FatalError> failure = FailureOf(step);
    return failure ? failure->kind() : FailureKind::Unprintable;
}

// Names in `dir` that the output's replacement made for its new file.
std::vector<std::string> NewFiles(const ScratchDir& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((dir / "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name.find(".lumi-") != std::string::npos) names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

TEST(WindowsFiles, OpeningForReadingFailsWithTheMessageOfTheCause) {
    ScratchDir dir;
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    EXPECT_EQ(Failure([&] { InputFile(dir / "missing.h", kHere); }), K::FileNotFound);
    EXPECT_EQ(Failure([&] { InputFile(dir / "nodir\\pic.h", kHere); }), K::PathNotFound);
    EXPECT_EQ(Failure([&] { InputFile(dir / "sub", kHere); }), K::PathFileAccessError);
    EXPECT_EQ(Failure([&] { InputFile(dir / "p*.h", kHere); }), K::BadFileName);
    EXPECT_EQ(Failure([&] { InputFile(dir / "a<b.h", kHere); }), K::BadFileName);
    EXPECT_EQ(Failure([&] { InputFile("", kHere); }), K::BadFileNameOrNumber);
}

TEST(WindowsFiles, OpeningForWritingFailsWithTheMessageOfTheCauseAndKeepsTheFile) {
    ScratchDir dir;
    CreateDirectoryA((dir / "sub").c_str(), nullptr);
    Put(dir / "old.h", "keep");
    ASSERT_TRUE(SetFileAttributesA((dir / "old.h").c_str(), FILE_ATTRIBUTE_READONLY));
    auto replace = [](const std::string& name) { OutputReplacement(name, {}, kHere); };
    EXPECT_EQ(Failure([&] { replace(dir / "nodir\\new.h"); }), K::PathNotFound);
    EXPECT_EQ(Failure([&] { replace(dir / "sub"); }), K::PathFileAccessError);
    EXPECT_EQ(Failure([&] { replace(dir / "old.h"); }), K::PathFileAccessError);
    EXPECT_EQ(Failure([&] { replace(dir / "n?w.h"); }), K::BadFileName);
    EXPECT_EQ(Get(dir / "old.h"), "keep");
    EXPECT_FALSE(Exists(dir / "nodir"));
    EXPECT_EQ(NewFiles(dir), std::vector<std::string>{}) << "nothing is made before the refusal";
}

TEST(WindowsFiles, AFileAnotherProgramHoldsUnsharedIsPermissionDenied) {
    ScratchDir dir;
    Put(dir / "held.h", "keep");
    HANDLE other = CreateFileA((dir / "held.h").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Failure([&] { InputFile(dir / "held.h", kHere); }), K::PermissionDenied);
    EXPECT_EQ(Failure([&] { OutputReplacement(dir / "held.h", {}, kHere); }), K::PermissionDenied);
    CloseHandle(other);
    EXPECT_EQ(Get(dir / "held.h"), "keep");
}

TEST(WindowsFiles, BytesGoThroughUntranslated) {
    ScratchDir dir;
    const std::string bytes = "a\r\nb\nc\r\r\n\x1A\0z\n"s;
    {
        OutputReplacement out(dir / "out.h", {}, kHere);
        out.WriteAll(bytes.data(), bytes.size());
        out.Commit();
    }
    EXPECT_EQ(Get(dir / "out.h"), bytes);
}

TEST(WindowsFiles, ReplacingALongerFileLeavesOnlyTheNewBytes) {
    ScratchDir dir;
    Put(dir / "out.h", std::string(5000, 'x'));
    {
        OutputReplacement out(dir / "out.h", {}, kHere);
        out.WriteAll("new", 3);
        out.Commit();
    }
    EXPECT_EQ(Get(dir / "out.h"), "new");
}

TEST(WindowsFiles, IdentityFollowsTheFileNotTheName) {
    ScratchDir dir;
    Put(dir / "a.h", "a");
    Put(dir / "b.h", "b");
    // A second name for the same file, made without any link to follow.
    ASSERT_TRUE(CreateHardLinkA((dir / "also-a.h").c_str(), (dir / "a.h").c_str(), nullptr));
    InputFile a(dir / "a.h", kHere);
    InputFile alsoA(dir / "ALSO-A.H", kHere);
    InputFile b(dir / "b.h", kHere);
    EXPECT_EQ(a.identity(), alsoA.identity());
    EXPECT_FALSE(a.identity() == b.identity());
    EXPECT_FALSE(a.identity() == FileIdentity{});
}

// Stands for the comment pass: the temporary file made afresh and written.
OutputFile& WriteTemporary(std::optional<OutputFile>& temporary, const std::string& name,
                           const std::string& bytes, FileIdentity openAlready = {}) {
    temporary.emplace(name, openAlready, kHere);
    temporary->WriteAll(bytes.data(), bytes.size());
    return *temporary;
}

TEST(WindowsTemporaryFile, TheTemporaryFilesNameAsOutputIsAlreadyOpenAndKeepsItsLines) {
    ScratchDir dir;
    const std::string name = dir / "54327643.837";
    std::optional<OutputFile> temporary;
    WriteTemporary(temporary, name, "comment pass\r\n");
    InputFile written(*temporary, kHere);
    temporary->Close();
    EXPECT_EQ(Failure([&] { OutputReplacement(name, written.identity(), kHere); }),
              K::FileAlreadyOpen);
    // By another name for the same file as well.
    ASSERT_TRUE(CreateHardLinkA((dir / "other.h").c_str(), name.c_str(), nullptr));
    EXPECT_EQ(Failure([&] { OutputReplacement(dir / "other.h", written.identity(), kHere); }),
              K::FileAlreadyOpen);
    EXPECT_EQ(Drain(written), "comment pass\r\n");
}

TEST(WindowsTemporaryFile, TheInputAsTemporaryFileIsAlreadyOpenAndKeepsItsLines) {
    ScratchDir dir;
    const std::string name = dir / "54327643.837";
    Put(name, "the input");
    InputFile input(name, kHere);
    EXPECT_EQ(Failure([&] { OutputFile(name, input.identity(), kHere); }), K::FileAlreadyOpen);
    EXPECT_EQ(Drain(input), "the input");
}

TEST(WindowsTemporaryFile, AnExistingFileIsReplacedByAFreshOne) {
    ScratchDir dir;
    const std::string name = dir / "54327643.837";
    Put(name, std::string(3000, 'o'));
    std::optional<OutputFile> temporary;
    WriteTemporary(temporary, name, "fresh");
    InputFile written(*temporary, kHere);
    temporary->Close();
    EXPECT_EQ(Drain(written), "fresh");
}

TEST(WindowsTemporaryFile, ReadBackThroughItsOwnHandleWhateverTheNameHoldsNow) {
    ScratchDir dir;
    const std::string name = dir / "54327643.837";
    std::optional<OutputFile> temporary;
    WriteTemporary(temporary, name, "mine\r\n");
    InputFile written(*temporary, kHere);
    temporary->Close();
    // Another run takes the name over meanwhile.
    ASSERT_TRUE(MoveFileExA(name.c_str(), (dir / "moved").c_str(), 0)) << GetLastError();
    Put(name, "theirs\r\n");
    EXPECT_EQ(Drain(written), "mine\r\n");
    // Their file stays; ours is no longer under the name.
    DeleteOwnFile(name, written, kHere);
    EXPECT_EQ(Get(name), "theirs\r\n");
}

TEST(WindowsTemporaryFile, OwnFileIsDeletedAtTheEnd) {
    ScratchDir dir;
    const std::string name = dir / "54327643.837";
    std::optional<OutputFile> temporary;
    WriteTemporary(temporary, name, "mine");
    InputFile written(*temporary, kHere);
    temporary->Close();
    DeleteOwnFile(name, written, kHere);
    written.Close();
    EXPECT_FALSE(Exists(name));
}

TEST(WindowsTemporaryFile, DeletingAMissingNameIsFileNotFound) {
    ScratchDir dir;
    EXPECT_EQ(Failure([&] { DeleteFile(dir / "gone.h", kHere); }), K::FileNotFound);
    EXPECT_EQ(Failure([&] { DeleteFile(dir / "nodir\\gone.h", kHere); }), K::PathNotFound);
    EXPECT_EQ(Failure([&] { DeleteFile(dir / "g*.h", kHere); }), K::BadFileName);
}

TEST(WindowsTemporaryFile, ANameStillPendingDeletionIsWaitedFor) {
    ScratchDir dir;
    const std::string name = dir / "54327643.837";
    Put(name, "another run's");
    // Another run still reads its temporary file, which has been deleted: the
    // name stays taken until that run closes it.
    HANDLE theirs = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(theirs, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(DeleteFileA(name.c_str()));
    std::thread closer([theirs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CloseHandle(theirs);
    });
    std::optional<OutputFile> temporary;
    EXPECT_NO_THROW(WriteTemporary(temporary, name, "mine"));
    closer.join();
    ASSERT_TRUE(temporary);
    InputFile written(*temporary, kHere);
    temporary->Close();
    EXPECT_EQ(Drain(written), "mine");
}

TEST(WindowsFiles, ADeviceAsOutputTakesTheLinesAndIsNeverTheOpenFile) {
    ScratchDir dir;
    Put(dir / "in.h", "x");
    InputFile input(dir / "in.h", kHere);
    OutputReplacement out("NUL", input.identity(), kHere);
    EXPECT_FALSE(out.replacesAsAWhole());
    EXPECT_NO_THROW(out.WriteAll("abc", 3));
    EXPECT_NO_THROW(out.Commit());
}

TEST(WindowsFiles, NamesAreMatchedWithoutRegardToLetterCase) {
    ScratchDir dir;
    Put(dir / "Pic.H", "mixed");
    EXPECT_EQ(os::ResolveName(dir / "PIC.H"), dir / "PIC.H");
    EXPECT_EQ(Get(dir / "PIC.H"), "mixed");
}

TEST(WindowsReplacement, TheOutputKeepsItsOldContentUntilTheCommit) {
    ScratchDir dir;
    Put(dir / "out.h", "old header\r\n");
    {
        OutputReplacement out(dir / "out.h", {}, kHere);
        EXPECT_TRUE(out.replacesAsAWhole());
        out.WriteAll("new header\r\n", 12);
        EXPECT_EQ(Get(dir / "out.h"), "old header\r\n");
        // The new file lies beside the output and is named after it.
        const std::vector<std::string> made = NewFiles(dir);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].size(), std::string("out.h.lumi-").size() + 6) << made[0];
        EXPECT_EQ(made[0].rfind("out.h.lumi-", 0), 0u) << made[0];
        out.Commit();
        EXPECT_EQ(Get(dir / "out.h"), "new header\r\n");
    }
    EXPECT_EQ(NewFiles(dir), std::vector<std::string>{});
}

TEST(WindowsReplacement, WithoutACommitTheOutputStaysAsItWasAndTheNewFileGoes) {
    ScratchDir dir;
    Put(dir / "old.h", "old header\r\n");
    {
        OutputReplacement old(dir / "old.h", {}, kHere);
        OutputReplacement missing(dir / "missing.h", {}, kHere);
        old.WriteAll("partial", 7);
        missing.WriteAll("partial", 7);
        EXPECT_EQ(NewFiles(dir).size(), 2u);
    }
    EXPECT_EQ(Get(dir / "old.h"), "old header\r\n");
    EXPECT_FALSE(Exists(dir / "missing.h"));
    EXPECT_EQ(NewFiles(dir), std::vector<std::string>{});
}

// Native file systems take the new name's letter case from the rename.
TEST(WindowsReplacement, TheOutputKeepsItsSpellingWhateverCaseItIsNamedIn) {
    ScratchDir dir;
    Put(dir / "Pic.H", "old");
    {
        OutputReplacement out(dir / "PIC.H", {}, kHere);
        out.WriteAll("new", 3);
        out.Commit();
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((dir / "pic.h").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(std::string(found.cFileName), "Pic.H");
    EXPECT_EQ(Get(dir / "Pic.H"), "new");
}

TEST(WindowsReplacement, AHiddenOutputStaysHidden) {
    ScratchDir dir;
    Put(dir / "out.h", "old");
    Put(dir / "plain.h", "old");
    ASSERT_TRUE(SetFileAttributesA((dir / "out.h").c_str(), FILE_ATTRIBUTE_HIDDEN));
    for (const char* name : {"out.h", "plain.h"}) {
        OutputReplacement out(dir / name, {}, kHere);
        out.WriteAll("new", 3);
        out.Commit();
    }
    EXPECT_NE(GetFileAttributesA((dir / "out.h").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(GetFileAttributesA((dir / "plain.h").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(Get(dir / "out.h"), "new");
}

TEST(WindowsReplacement, OtherNamesOfTheOldFileKeepTheOldContent) {
    ScratchDir dir;
    Put(dir / "out.h", "old header\r\n");
    ASSERT_TRUE(CreateHardLinkA((dir / "other.h").c_str(), (dir / "out.h").c_str(), nullptr));
    {
        OutputReplacement out(dir / "out.h", {}, kHere);
        out.WriteAll("new", 3);
        out.Commit();
    }
    EXPECT_EQ(Get(dir / "out.h"), "new");
    EXPECT_EQ(Get(dir / "other.h"), "old header\r\n");
}

TEST(WindowsReplacement, ARefusedRenameIsReportedAtItsOwnAddressAndKeepsTheOutput) {
    ScratchDir dir;
    Put(dir / "out.h", "old header\r\n");
    std::optional<FatalError> failure;
    {
        OutputReplacement out(dir / "out.h", {}, kHere);
        out.WriteAll("new", 3);
        // Another program reads the output and lets nobody delete or rename it.
        HANDLE reader =
            CreateFileA((dir / "out.h").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        failure = FailureOf([&] { out.Commit(); });
        CloseHandle(reader);
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->where().offset, location::AtStep(kHere, location::kRenameStep).offset);
    EXPECT_EQ(Get(dir / "out.h"), "old header\r\n");
    EXPECT_EQ(NewFiles(dir), std::vector<std::string>{});
}

TEST(WindowsReplacement, AMissingDirectoryIsPathNotFoundAndLeavesNothing) {
    ScratchDir dir;
    const std::optional<FatalError> failure =
        FailureOf([&] { OutputReplacement(dir / "nodir\\out.h", {}, kHere); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), K::PathNotFound);
    EXPECT_EQ(failure->where().offset, kHere.offset);
    EXPECT_EQ(NewFiles(dir), std::vector<std::string>{});
}

// What the console control handler does on Ctrl-C, Ctrl-Break or closing the
// window: the incomplete new file goes, the output keeps its old content.
TEST(WindowsReplacement, RemovingThePendingFileTakesTheNewFileAndLeavesTheOutput) {
    ScratchDir dir;
    Put(dir / "out.h", "old header\r\n");
    {
        OutputReplacement out(dir / "out.h", {}, kHere);
        out.WriteAll("new", 3);
        os::RemoveRegisteredFiles();
        EXPECT_EQ(Get(dir / "out.h"), "old header\r\n");
        // The run, were it to go on, can no longer put the new file in place,
        // nor make another one that nothing would remove.
        EXPECT_TRUE(FailureOf([&] { out.Commit(); }));
        EXPECT_TRUE(FailureOf([&] { OutputReplacement(dir / "more.h", {}, kHere); }));
    }
    EXPECT_EQ(Get(dir / "out.h"), "old header\r\n");
    EXPECT_EQ(NewFiles(dir), std::vector<std::string>{});
}

TEST(WindowsReplacement, TheHandlerWaitsWhileTheNewFileIsMadeOrRenamed) {
    ScratchDir dir;
    Put(dir / "new.h", "pending");
    std::optional<std::thread> handler;
    {
        os::EndingSignalsHeld held;
        ASSERT_GE(os::RemoveOnEndingSignal(dir / "new.h"), 0);
        handler.emplace([] { os::RemoveRegisteredFiles(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(Exists(dir / "new.h")) << "removed while the guard was held";
    }
    handler->join();
    EXPECT_FALSE(Exists(dir / "new.h"));
    // Once cleared, nothing is pending any more.
    Put(dir / "kept.h", "kept");
    {
        os::EndingSignalsHeld held;
        const int registration = os::RemoveOnEndingSignal(dir / "kept.h");
        ASSERT_GE(registration, 0);
        os::Forget(registration);
    }
    os::RemoveRegisteredFiles();
    EXPECT_TRUE(Exists(dir / "kept.h"));
}

}  // namespace
}  // namespace amendo
