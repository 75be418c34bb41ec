#include "platform/file_reading.h"

namespace os {

WholeFile ReadRegularFile(const std::string& path) {
    WholeFile file;
    InputStream in;
    const bool opened = in.Open(path, InputKinds::RegularOnly);
    file.opened = in.reached();
    file.kind = in.kind();
    file.error = in.error();
    if (!opened) return file;
    // Room for the whole file at once: growing by doubling would touch up to
    // twice its size in fresh memory. A file that grows meanwhile is read to
    // its end all the same.
    constexpr std::size_t kGrowth = 1 << 16;
    file.bytes.resize(static_cast<std::size_t>(in.sizeWhenOpened()));
    std::size_t got = in.Read(file.bytes.data(), file.bytes.size());
    while (got == file.bytes.size() && !in.Failed()) {
        file.bytes.resize(got + kGrowth);
        const std::size_t more = in.Read(file.bytes.data() + got, kGrowth);
        got += more;
        if (more < kGrowth) break;
    }
    file.bytes.resize(got);
    file.error = in.error();
    return file;
}

}  // namespace os
