// Reading an input file whole, through os::InputStream. Only a regular file is read: a pipe (a
// FIFO) would wait for a writer for ever, and a device such as /dev/zero (on Windows NUL, CON or a
// port) gives bytes until memory runs out, so both are refused when they are opened, before a byte
// is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/input_stream.h"

namespace os {

struct WholeFile {
    std::vector<std::uint8_t> bytes;
    // The kind of file opened; bytes are read only from a regular file.
    FileKind kind = FileKind::Regular;
    // 0, or the system's code (errno, or GetLastError() on Windows) of the
    // open (opened false) or of the read that failed.
    int error = 0;
    bool opened = false;
    bool ok() const { return opened && error == 0 && kind == FileKind::Regular; }
};

// The whole content of the regular file `path` reaches (links followed).
WholeFile ReadRegularFile(const std::string& path);

}  // namespace os
