// The console of a program that asks questions: screen clear and key presses
// one at a time without echo. The terminal is put back the way it was found
// on every way out, signals included.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace os {

// Puts the terminal back and removes an incomplete new output file when a
// signal ends the process (every signal whose default would end it), puts
// the terminal back when one stops it, and makes an over-large file a write
// failure instead of a silent death (platform/ending_signals.h).
void PrepareKeyboardForEndingSignals();

// Clears the screen when standard output is a terminal; writes nothing otherwise.
void ClearScreen(std::ostream& console);

// While alive, a terminal on standard input delivers keys one at a time and
// shows none of them. Keys typed beforehand are kept. Does nothing when standard
// input is not a terminal.
class RawKeyboard {
  public:
    RawKeyboard();
    ~RawKeyboard();
    RawKeyboard(const RawKeyboard&) = delete;
    RawKeyboard& operator=(const RawKeyboard&) = delete;
};

// Blocks for the next key: from a terminal one key press (a function or cursor
// key's escape sequence as one key), otherwise the next byte of standard input.
// Empty when standard input has ended.
std::optional<std::string> NextKey();

}  // namespace os
