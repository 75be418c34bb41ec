// Byte file access for the rewrite: opening, reading, writing, closing and
// deleting by name, with the operating system's failure causes turned into
// amendo's messages.
#pragma once

#include <cstdint>
#include <string>

#include "../error_locations.h"
#include "../fatal_error.h"
#include "../text_lines.h"

namespace amendo::platform {

enum class FileStep { OpenForReading, OpenForWriting, Reading, Writing, Deleting };

// The failure kind for the system's error code at a step: errno on POSIX,
// GetLastError() on Windows. `onDevice` tells a device (where a short write is
// a device error) from a disk file (where it means the disk is full).
FailureKind FailureForErrno(FileStep step, int err, bool onDevice = false);

// The message for a failure whose system code names no cause of its own,
// the same on every platform.
inline FailureKind FailureForStep(FileStep step) {
    switch (step) {
        case FileStep::OpenForReading:
            return FailureKind::FileNotFound;
        case FileStep::OpenForWriting:
        case FileStep::Deleting:
            return FailureKind::PathFileAccessError;
        case FileStep::Reading:
        case FileStep::Writing:
            break;
    }
    return FailureKind::DeviceIoError;
}

// A file as the file system knows it, whatever name it was reached by: device
// and inode number, or on Windows the volume serial number and file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The name to give the file system: the name as typed when something has that
// name, otherwise a file in the same directory whose name matches it ignoring
// letter case, otherwise the name as typed.
std::string ResolveName(const std::string& typed);

// What the operating system knows an open file by (a descriptor on POSIX, a
// HANDLE on Windows); only the platform's own code looks into it.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

class OutputFile;

class InputFile : public ByteSource {
  public:
    InputFile(const std::string& name, ErrorLocation where);
    // Reads back, from its start, a file this run has written, through the file
    // itself rather than its name: another run in the same directory may have
    // put a new file under that name in the meantime.
    InputFile(const OutputFile& written, ErrorLocation where);
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::size_t ReadSome(char* into, std::size_t capacity) override;
    void Close();
    FileIdentity identity() const { return identity_; }
    // Whether the file still has a name anywhere in the file system.
    bool StillLinked() const;

  private:
    NativeHandle handle_ = kNoHandle;
    FileIdentity identity_;
    ErrorLocation where_;
};

// A file made afresh under a name, open for reading back as well (the
// temporary file): whatever entry has the name is removed first, never
// written through, and the new file is created exclusively.
class OutputFile : public ByteSink {
  public:
    // Fails with "File already open" when the name reaches `openAlready`.
    OutputFile(const std::string& name, FileIdentity openAlready, ErrorLocation where);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void WriteAll(const char* bytes, std::size_t count) override;
    void Close();
    FileIdentity identity() const { return identity_; }

  private:
    friend class InputFile;

    NativeHandle handle_ = kNoHandle;
    bool onDevice_ = false;
    FileIdentity identity_;
    ErrorLocation where_;
};

// The output of the repair pass, replaced as a whole. When the output names a
// regular file or nothing, the bytes go into a new file in the directory of
// the file that will be replaced (for a symbolic link its final target, after
// the letter-case fallback the name found), named after it with ".lumi-" and
// six random characters and created exclusively. Commit() syncs the new file,
// renames it over the old one and syncs the directory, so until the rename the
// output keeps its old content whatever happens to this run or to others. The
// new file is removed on every failure and when SIGINT, SIGTERM, SIGHUP,
// SIGQUIT or SIGPIPE end the process. An output that could not be written before fails as it always
// did, before anything is made. A device, or a file in a directory where no
// new file can be made, is written directly, as before.
class OutputReplacement : public ByteSink {
  public:
    // Fails with "File already open" when the name reaches `openAlready`.
    // Failures opening the output report at `where`; the steps of the
    // replacement at their own addresses derived from it.
    OutputReplacement(const std::string& name, FileIdentity openAlready, ErrorLocation where);
    // Removes the new file unless Commit() renamed it.
    ~OutputReplacement() override;
    OutputReplacement(const OutputReplacement&) = delete;
    OutputReplacement& operator=(const OutputReplacement&) = delete;

    void WriteAll(const char* bytes, std::size_t count) override;
    // Puts the complete content in place. A failure before the rename leaves
    // the old output; one after it (syncing the directory) is still reported,
    // with the new content already in place.
    void Commit();
    // Whether the output is replaced through a new file, not written directly.
    bool replacesAsAWhole() const { return !newName_.empty(); }

  private:
    void RemoveNewFile();

    NativeHandle handle_ = kNoHandle;
    bool onDevice_ = false;
    std::string target_;   // the file that is replaced or written
    std::string newName_;  // the new file, while it exists under its own name
    ErrorLocation where_;
};

void DeleteFile(const std::string& name, ErrorLocation where);

// Deletes the file this run made under `name`, which `ours` still holds open.
// When that file is gone already, there is nothing left to delete; when the
// name now belongs to another file (another run's), that file stays.
void DeleteOwnFile(const std::string& name, const InputFile& ours, ErrorLocation where);

}  // namespace amendo::platform
