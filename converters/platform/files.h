// File access for the converters: the image file read in large blocks,
// and the header file written in large blocks, both keeping the cause of the
// first failure so the run can name it.
#pragma once

#include <cstdint>
#include <string>

#include "byte_sink.h"
#include "pcx_reader.h"

namespace converters {

class FilePcxInput : public PcxInput {
  public:
    FilePcxInput() = default;
    ~FilePcxInput() override;
    FilePcxInput(const FilePcxInput&) = delete;
    FilePcxInput& operator=(const FilePcxInput&) = delete;

    bool Open(const std::string& path);
    // False when closing reported an error.
    bool Close();

    std::size_t Read(std::uint8_t* into, std::size_t size) override;
    bool ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) override;
    bool Failed() const override { return error_ != 0; }
    std::string ErrorText() const;

  private:
    int fd_ = -1;
    int error_ = 0;
};

// The header file: created, or emptied when it exists. Writes stop at the first
// failure; what was written before it stays in the file.
class HeaderFile : public ByteSink {
  public:
    HeaderFile() = default;
    ~HeaderFile() override;
    HeaderFile(const HeaderFile&) = delete;
    HeaderFile& operator=(const HeaderFile&) = delete;

    bool Open(const std::string& path);
    void Write(const char* data, std::size_t size) override;
    // False when any write or the close failed.
    bool Close();
    std::string ErrorText() const;

  private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace converters
