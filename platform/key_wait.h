// A closing key wait, for a program whose last messages should stay readable
// until someone has seen them. The two kinds differ in where the key comes
// from, which keys typed earlier count and who gets the key.
#pragma once

namespace os {

enum class KeyWait {
    // Waits until a key press is pending on the controlling terminal and
    // leaves it unread, so the shell gets it after the program has ended; a
    // key typed before the wait ends it at once. The wait happens only when
    // standard output is a terminal; into a file or a pipe, without a
    // controlling terminal, or from a background job it returns at once.
    // Standard input plays no part: a redirected input neither ends nor
    // shortens the wait.
    LeaveKeyForShell,
    // A short pause, then every key already typed is dropped and one new key
    // press is taken from standard input, unseen (see NextKey). The caller
    // decides whether there is a console to wait on.
    TakeFreshKey,
};

// The terminal's settings are restored on return, and when a signal ends or
// stops the program during the wait (for TakeFreshKey once the program has
// called PrepareKeyboardForEndingSignals, platform/console_keys.h).
void WaitForKey(KeyWait kind);

}  // namespace os
