#include "lumi/run/native_path.h"

namespace lumi::run {

namespace fs = std::filesystem;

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

}  // namespace lumi::run
