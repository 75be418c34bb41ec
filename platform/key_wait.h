// A closing key wait on the controlling terminal, for a program whose last
// messages should stay readable until someone has seen them.
#pragma once

namespace os {

// Waits until a key press is pending on the controlling terminal and leaves it
// unread, so the shell gets it after the program has ended. The wait keeps the
// messages readable on the screen, so it happens only when standard output is
// a terminal; into a file or a pipe, without a controlling terminal, or from a
// background job it returns at once. Standard input plays no part: a
// redirected input neither ends nor shortens the wait. The terminal's settings
// are restored on return and when a signal ends or stops the program during
// the wait.
void WaitForKey();

}  // namespace os
