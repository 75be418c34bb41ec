#include "platform/native_path.h"

#include <sys/stat.h>

#include "platform/links.h"

namespace os {

namespace fs = std::filesystem;

void TakeNamesInUtf8() {}

fs::path NativePath(const std::string& name) {
    return fs::path(name);
}

EntryType EntryAt(const std::string& name, std::error_code& error) {
    const fs::file_status status = fs::status(name, error);
    if (status.type() == fs::file_type::not_found) {
        error.clear();
        return EntryType::Missing;
    }
    return fs::is_directory(status) ? EntryType::Directory : EntryType::Other;
}

bool IsComparableFile(const std::string& name) {
    if (DescriptorNamedBy(name)) return false;
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace os
