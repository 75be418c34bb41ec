// File access for the converters: the image read in large blocks, and the
// header written in large blocks into a new file that replaces the output only
// once it is complete. Both keep the cause of the first failure so the run can
// name it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace converters {

class ImageFile {
  public:
    ImageFile() = default;
    ~ImageFile();
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    // False for a file that cannot be opened or is a directory.
    bool Open(const std::string& path);
    // False when closing reported an error.
    bool Close();

    // Copies up to `size` next bytes; fewer only at the end or after a failure.
    std::size_t Read(std::uint8_t* into, std::size_t size);
    // Reads `size` bytes starting `fromEnd` bytes before the end of the file.
    // False when the file is shorter than that, has no end (a pipe) or fails.
    bool ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size);
    // True once a read has failed for a reason other than the end of the file.
    bool Failed() const { return error_ != 0; }
    std::string ErrorText() const;

  private:
    std::intptr_t handle_ = -1;
    int error_ = 0;
};

// The header file. For an output that is a regular file or nothing yet, the
// bytes go into a new file beside the final target (through symbolic links),
// named after it with a ".lumi-XXXXXX" suffix; Commit() makes it durable and
// puts it in the output's place, keeping the old file's permission bits.
// Until then the old file, or no file, stays. An output that cannot be written
// now is refused before anything is made. Where no new file can be made beside
// it (a writable file in a read-only directory) the output is emptied and
// written in place; a device or a pipe is written directly.
class HeaderFile {
  public:
    HeaderFile() = default;
    // Removes the new file unless Commit() succeeded.
    ~HeaderFile();
    HeaderFile(const HeaderFile&) = delete;
    HeaderFile& operator=(const HeaderFile&) = delete;

    bool Open(const std::string& path);
    // Writes stop at the first failure.
    void Write(const char* data, std::size_t size);
    // False when any write, the sync, the close or the replacement failed; the
    // new file is then removed and the old file left as it was.
    bool Commit();
    std::string ErrorText() const;

  private:
    void Discard();

    enum class Mode { None, Replace, InPlace, Direct };
    Mode mode_ = Mode::None;
    std::intptr_t handle_ = -1;
    int error_ = 0;
    std::string target_;   // the file the new one replaces
    std::string newFile_;  // the new file while it is not yet in place
};

}  // namespace converters
