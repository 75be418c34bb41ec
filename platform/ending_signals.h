// The files a program must not leave behind when a signal ends it (on
// Windows: Ctrl-C, Ctrl-Break, closing the console, logging off, shutting
// down), and the terminal it must set back. One registry for every program:
// the handlers remove every registered file, run the terminal restore and end
// the process the way the signal ends it by default.
#pragma once

#include <string>

namespace os {

// Takes over, once per process, every signal whose default action ends the
// process and which is still at that default: a signal the parent had
// ignored stays ignored (nohup, background jobs), and one that already has a
// handler keeps it. Exceeding the file size limit becomes a failing write
// (EFBIG) instead of the end of the process. A stop from the terminal (Ctrl-Z)
// sets the terminal back while stopped.
void PrepareForEndingSignals();

// Holds the ending signals back while a file is created or renamed and its
// registration changes, so no signal falls in between; one that arrives
// meanwhile takes effect when the hold ends. Holds nest. On Windows the
// console handler, which runs on a thread of its own, waits for the hold to
// end before it removes anything.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// Registers a file to remove on an ending signal; the path is copied, at any
// length, and there is no limit on how many files are registered at once.
// Returns the registration to pass to Forget.
int RemoveOnEndingSignal(const std::string& path);
// Forgets a registration; -1 does nothing.
void Forget(int registration);

// Run when an ending signal arrives, and when the program is stopped from the
// terminal; must be safe to call from a signal handler. `resume` runs when a
// stopped program is continued. Null clears them.
void RestoreOnEndingSignal(void (*restore)(), void (*resume)() = nullptr);

// What an ending signal does first, for a program or a test that must do it
// itself: every registered file is removed and Ending() becomes true. Safe in
// a signal handler.
void RemoveRegisteredFiles();

// True once an ending request has been handled: the program is about to end,
// and no new file may be renamed into place any more (Windows, where the
// request is handled on another thread while the program goes on).
bool Ending();

// Where the program would go on after an ending request was handled (on
// Windows, where the request is handled on a thread of its own): while that
// request is ending the process, the calling thread waits here for the end
// instead of reporting that nothing could be created or renamed. Returns at
// once otherwise, and always on POSIX, where the handler ends the process on
// the thread it interrupts.
void WaitIfEnding();

}  // namespace os
