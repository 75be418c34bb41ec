// An input file read from its start in blocks of the caller's size, and from
// a point counted back from its end where it has one. It keeps the cause of
// the first failure so the program can name it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/failure.h"

namespace os {

class InputStream {
  public:
    InputStream() = default;
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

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
    std::string ErrorText() const { return SystemMessage(error_); }

  private:
    std::intptr_t handle_ = -1;
    int error_ = 0;
};

}  // namespace os
