// The one way amendo fails once the dialogue is over: the failing step throws a
// FatalError, main catches it once, prints the report and sets the status.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace amendo {

enum class FailureKind {
    BadFileNameOrNumber,
    BadFileName,
    PathNotFound,
    PermissionDenied,
    PathFileAccessError,
    FileNotFound,
    TooManyFiles,
    InputPastEndOfFile,
    DiskFull,
    DeviceIoError,
    FileAlreadyOpen,
    IllegalFunctionCall,
    // Failures with no message of their own, such as running out of memory.
    Unprintable,
};

// Where in the program a failure happened; shown as SSSS:OOOO in the report so
// a bug report can name the failing step.
struct ErrorLocation {
    std::uint16_t segment;
    std::uint16_t offset;
};

class FatalError : public std::exception {
  public:
    FatalError(FailureKind kind, ErrorLocation where) : kind_(kind), where_(where) {}
    FailureKind kind() const { return kind_; }
    ErrorLocation where() const { return where_; }
    const char* what() const noexcept override;

  private:
    FailureKind kind_;
    ErrorLocation where_;
};

// The message the report shows for a failure kind.
const char* MessageFor(FailureKind kind);

// The report's text up to and including its location line, with console line ends.
std::string FormatFatalReport(const FatalError& error);

inline constexpr const char* kReturnToSystemPrompt = "Hit any key to return to system";

}  // namespace amendo
