// Byte file access for the rewrite: opening, reading, writing, closing and
// deleting by name, with the operating system's failure causes turned into
// amendo's messages.
#pragma once

#include <cstdint>
#include <string>

#include "../fatal_error.h"
#include "../text_lines.h"

namespace amendo::platform {

enum class FileStep { OpenForReading, OpenForWriting, Reading, Writing, Deleting };

// The failure kind for the system's error code at a step: errno on POSIX,
// GetLastError() on Windows. `onDevice` tells a device (where a short write is
// a device error) from a disk file (where it means the disk is full).
FailureKind FailureForErrno(FileStep step, int err, bool onDevice = false);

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
    int fd_ = -1;
    FileIdentity identity_;
    ErrorLocation where_;
};

enum class Creation {
    Replace,  // emptied when present, created when missing, written through links
    Afresh,   // whatever entry has the name is removed first and a new file made,
              // open for reading back as well
};

class OutputFile : public ByteSink {
  public:
    // Fails with "File already open" when the name reaches `openAlready`.
    OutputFile(const std::string& name, Creation creation, FileIdentity openAlready,
               ErrorLocation where);
    ~OutputFile() override;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void WriteAll(const char* bytes, std::size_t count) override;
    void Close();
    FileIdentity identity() const { return identity_; }

  private:
    friend class InputFile;

    int fd_ = -1;
    bool onDevice_ = false;
    FileIdentity identity_;
    ErrorLocation where_;
};

void DeleteFile(const std::string& name, ErrorLocation where);

// Deletes the file this run made under `name`, which `ours` still holds open.
// When that file is gone already, there is nothing left to delete; when the
// name now belongs to another file (another run's), that file stays.
void DeleteOwnFile(const std::string& name, const InputFile& ours, ErrorLocation where);

}  // namespace amendo::platform
