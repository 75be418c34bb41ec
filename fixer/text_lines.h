// Reading and writing header files line by line: NUL bytes vanish as if
// absent, Ctrl-Z ends the data, CR LF, a lone CR and a lone LF each end a
// line, and every line written ends in CR LF. So a line read never holds a
// CR, an LF, a NUL or a Ctrl-Z.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fatal_error.h"

namespace amendo {

// Where bytes come from: a file, or memory in tests and benchmarks.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Fills up to `capacity` bytes; 0 means the physical end. Failures throw FatalError.
    virtual std::size_t ReadSome(char* into, std::size_t capacity) = 0;
};

// Where bytes go. Failures throw FatalError.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void WriteAll(const char* bytes, std::size_t count) = 0;
};

// Hands out a string's bytes in chunks of at most `chunk` bytes, so tests can
// put line ends right on chunk boundaries.
class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes, std::size_t chunk = static_cast<std::size_t>(-1))
        : bytes_(bytes), chunk_(chunk) {}
    std::size_t ReadSome(char* into, std::size_t capacity) override;

  private:
    std::string_view bytes_;
    std::size_t chunk_;
};

class MemorySink : public ByteSink {
  public:
    void WriteAll(const char* bytes, std::size_t count) override { bytes_.append(bytes, count); }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

inline constexpr std::size_t kDefaultBufferSize = 1 << 20;

class LineReader {
  public:
    explicit LineReader(ByteSource& source, std::size_t bufferSize = kDefaultBufferSize);

  private:
    friend bool AtEndOfText(LineReader& reader);
    friend void ReadTextLine(LineReader& reader, std::string& line);

    // Makes at least one unread byte available; false at the end of the data.
    bool HasData();

    ByteSource& source_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;  // physical end reached, or a Ctrl-Z seen
};

// True when no data is left: the next byte is past the end or a Ctrl-Z.
bool AtEndOfText(LineReader& reader);

// Replaces `line` with the next line, without its line end. Asking for a line
// when no data is left throws FatalError "Input past end of file".
void ReadTextLine(LineReader& reader, std::string& line);

class LineWriter {
  public:
    explicit LineWriter(ByteSink& sink, std::size_t bufferSize = kDefaultBufferSize);
    // When a failure elsewhere ends the run, the lines written so far still
    // reach the file.
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;
    // Writes out what is still buffered. A writer whose sink failed stays quiet
    // here: the failure has already been reported.
    void Flush();

  private:
    friend void WriteTextLine(LineWriter& writer, std::string_view line);

    void Put(const char* bytes, std::size_t count);

    ByteSink& sink_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Writes the line's bytes unchanged, then CR LF.
void WriteTextLine(LineWriter& writer, std::string_view line);

}  // namespace amendo
