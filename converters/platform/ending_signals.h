// What the converters undo when Ctrl-C, a termination request or a hang-up
// ends them: the new header file that has not yet replaced the output is
// removed, and a terminal changed for the key wait is set back. The program
// then ends the way that request ends it by default.
#pragma once

namespace converters {

// Takes over the ending requests, once per process; requests that the parent
// had set to be ignored stay ignored. Also makes exceeding the file size limit
// a failing write instead of the end of the process.
void PrepareForEndingRequests();

// Holds the ending requests back while a file is created or renamed and the
// path below is set or cleared, so no request can fall in between; one that
// arrives meanwhile takes effect when the guard ends.
class EndingRequestsHeld {
  public:
    EndingRequestsHeld();
    ~EndingRequestsHeld();
    EndingRequestsHeld(const EndingRequestsHeld&) = delete;
    EndingRequestsHeld& operator=(const EndingRequestsHeld&) = delete;
};

// The file to remove if an ending request arrives; null clears it. The path is
// copied; a path too long to keep returns false and nothing is set.
bool RemoveOnEndingRequest(const char* path);

// Run when an ending request arrives or the program is stopped from the
// terminal; must be safe to call from a signal handler. Null clears it.
void RestoreOnEndingRequest(void (*restore)());

}  // namespace converters
