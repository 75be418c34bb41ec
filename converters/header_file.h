// The converters' header output, replaced as a whole once complete (see
// platform/output_replacement.h). An output that cannot be renamed over
// (another user's file in a sticky directory) is written in place: the header
// can always be made again from the image. It keeps the cause of the first
// failure so the run can name it.
#pragma once

#include <cstddef>
#include <string>

#include "platform/output_replacement.h"

namespace converters {

class HeaderFile {
  public:
    bool Open(const std::string& path) { return output_.Open(path); }
    // Writes stop at the first failure.
    void Write(const char* data, std::size_t size) { output_.Write(data, size); }
    // False when any write, the sync, the close or the replacement failed; the
    // new file is then removed and the old file left as it was.
    bool Commit() { return output_.Commit(); }
    std::string ErrorText() const { return os::SystemMessage(output_.failure().code); }

  private:
    os::OutputReplacement output_{{.unrenamable = os::UnrenamableOutput::WriteInPlace}};
};

}  // namespace converters
