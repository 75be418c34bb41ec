// File access for the converters: the image read in large blocks, and the
// header written through the platform layer's output replacement. Both keep
// the cause of the first failure so the run can name it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/output_replacement.h"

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
    std::string ErrorText() const { return os::SystemMessage(error_); }

  private:
    std::intptr_t handle_ = -1;
    int error_ = 0;
};

// The header file, replaced as a whole once complete (see
// platform/output_replacement.h). An output that cannot be renamed over
// (another user's file in a sticky directory) is written in place: the header
// can always be made again from the image.
class HeaderFile {
  public:
    bool Open(const std::string& path) { return output_.Open(path); }
    // Writes stop at the first failure.
    void Write(const char* data, std::size_t size) { output_.Write(data, size); }
    // False when any write, the sync, the close or the replacement failed; the
    // new file is then removed and the old file left as it was.
    bool Commit() { return output_.Commit(); }
    std::string ErrorText() const { return os::SystemMessage(output_.failure().code); }

  private:
    os::OutputReplacement output_{{.unrenamable = os::UnrenamableOutput::WriteInPlace}};
};

}  // namespace converters
