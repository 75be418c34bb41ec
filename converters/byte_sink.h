// Where the header writer puts its bytes: a file in the programs, a string in
// tests and fuzzing.
#pragma once

#include <cstddef>
#include <string>

namespace converters {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(const char* data, std::size_t size) = 0;
};

class StringSink : public ByteSink {
  public:
    void Write(const char* data, std::size_t size) override { bytes.append(data, size); }
    std::string bytes;
};

}  // namespace converters
