// What the programs ask of the process's standard streams at start and of
// the console.
#pragma once

namespace os {

// Makes sure descriptors 0, 1 and 2 are open, as careful Unix programs do: a
// closed one gets /dev/null, so no file the program opens later becomes its
// standard output by chance. Nothing to do on Windows.
void EnsureStandardStreamsOpen();

enum class Stream { Input, Output, Error };

// Whether a standard stream is the console: a terminal on POSIX; on Windows a
// console, which NUL and serial ports, though character devices, are not.
bool IsConsole(Stream stream);

}  // namespace os
