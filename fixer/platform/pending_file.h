// The new file that an ending signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT or
// SIGPIPE; on Windows Ctrl-C, Ctrl-Break and closing the console window)
// removes before the process ends: one at a time, while it is being written.
// The console layer's signal handlers (on Windows its console control
// handler) call RemovePendingFile.
#pragma once

#include <string>

namespace amendo::platform {

// While alive, the ending signals wait; they arrive when it ends. Creating or
// renaming the new file and changing what is pending happen under it, so a
// signal never sees one without the other. Not nested.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// Returns false when the name is too long to be kept; then nothing is pending.
bool SetPendingFile(const std::string& path);
void ClearPendingFile();

// Removes the pending file, if any. Safe inside a signal handler.
void RemovePendingFile() noexcept;

}  // namespace amendo::platform
