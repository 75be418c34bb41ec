// What a step of the platform layer failed at and why, as the system said it:
// errno on POSIX, GetLastError() on Windows. The layer words no message and
// knows no program; each program turns a failure into its own report.
#pragma once

#include <string>

namespace os {

// The steps of writing an output, in the order they happen.
enum class FileStep {
    Open,           // reaching the output (refused outputs fail here, before anything is made)
    CreateNew,      // making the new file beside it, or giving it the old file's mode
    Write,          // the bytes
    Sync,           // making the new file durable
    Close,          // closing it
    Rename,         // putting the new file in the output's place
    SyncDirectory,  // making the rename durable
};

struct Failure {
    FileStep step = FileStep::Open;
    int code = 0;
};

// The system's own text for a code, without a final full stop or line end.
std::string SystemMessage(int code);

}  // namespace os
