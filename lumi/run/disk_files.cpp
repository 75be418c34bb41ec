#include "lumi/run/disk_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "lumi/run/native_path.h"

namespace lumi::run {

namespace {

namespace fs = std::filesystem;

std::string Reason(const std::string& what, int error) {
    return error != 0 ? what + ": " + std::generic_category().message(error) : what;
}

std::string Reason(const std::string& what, const std::error_code& error) {
    return what + ": " + error.message();
}

// The whole content of a regular file; throws FileError.
std::vector<std::uint8_t> ReadWhole(const std::string& path) {
    std::error_code error;
    const EntryType type = EntryAt(path, error);
    if (error) throw FileError(path, Reason("cannot read", error));
    if (type == EntryType::Missing)
        throw FileError(path, Reason("cannot read",
                                     std::make_error_code(std::errc::no_such_file_or_directory)));
    if (type == EntryType::Directory) throw FileError(path, "cannot read: it is a directory");
    errno = 0;
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) throw FileError(path, Reason("cannot open", errno));
    std::vector<std::uint8_t> bytes;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad()) throw FileError(path, Reason("cannot read", errno));
    return bytes;
}

std::string RandomSuffix() {
    static std::mt19937_64 random{std::random_device{}()};
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

class PendingFile : public PendingOutput {
  public:
    PendingFile(std::string temporary, std::string path)
        : temporary_(std::move(temporary)), path_(std::move(path)) {}
    ~PendingFile() override {
        if (!committed_) {
            std::error_code ignored;
            fs::remove(NativePath(temporary_), ignored);
        }
    }
    void Commit() override {
        std::error_code error;
        // std::filesystem::rename replaces an existing file on Windows too
        // (MoveFileExW with MOVEFILE_REPLACE_EXISTING in the MinGW runtime).
        fs::rename(NativePath(temporary_), NativePath(path_), error);
        if (error) throw FileError(path_, Reason("cannot replace", error));
        committed_ = true;
    }

  private:
    std::string temporary_;
    std::string path_;
    bool committed_ = false;
};

}  // namespace

std::vector<std::uint8_t> DiskInputFiles::Read(const std::string& path) {
    return ReadWhole(path);
}

std::optional<std::vector<std::uint8_t>> DiskInputFiles::ReadIfPresent(const std::string& path) {
    std::error_code error;
    const EntryType type = EntryAt(path, error);
    if (error) throw FileError(path, Reason("cannot read", error));
    if (type == EntryType::Missing) return std::nullopt;
    return ReadWhole(path);
}

bool ProvisionalOutputStore::HoldsExactly(const std::string& path,
                                          std::span<const std::uint8_t> bytes) {
    std::error_code error;
    if (EntryAt(path, error) != EntryType::Other || error) return false;
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) return false;
    char buffer[1 << 16];
    std::size_t at = 0;
    while (in && at < bytes.size()) {
        in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, bytes.size() - at)));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0 ||
            !std::equal(buffer, buffer + got, bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
            return false;
        }
        at += got;
    }
    // Equal only when the file ends there too.
    return at == bytes.size() && in.peek() == std::ifstream::traits_type::eof();
}

std::unique_ptr<PendingOutput> ProvisionalOutputStore::Prepare(
    const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string temporary = path + ".tmp-" + RandomSuffix();
    errno = 0;
    std::ofstream out(NativePath(temporary), std::ios::binary | std::ios::trunc);
    if (!out) throw FileError(path, Reason("cannot write", errno));
    // From here on the temporary file is removed again unless committed.
    auto pending = std::make_unique<PendingFile>(temporary, path);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw FileError(path, Reason("cannot write", errno));
    return pending;
}

void ProvisionalOutputStore::CreateDirectories(const std::string& directory) {
    // Made step by step from the deepest existing folder on, rather than by
    // std::filesystem::create_directories, which asks the C runtime's stat
    // about every part and so fails on Windows' long-form names.
#ifdef _WIN32
    constexpr const char* kSeparators = "/\\";
#else
    constexpr const char* kSeparators = "/";
#endif
    std::vector<std::string> missing;
    std::string at = directory;
    for (;;) {
        while (at.size() > 1 && std::strchr(kSeparators, at.back()) != nullptr) at.pop_back();
        std::error_code error;
        const EntryType type = EntryAt(at, error);
        if (error) throw FileError(directory, Reason("cannot create the directory", error));
        if (type == EntryType::Directory) break;
        if (type == EntryType::Other)
            throw FileError(directory, Reason("cannot create the directory",
                                              std::make_error_code(std::errc::not_a_directory)));
        missing.push_back(at);
        const std::size_t separator = at.find_last_of(kSeparators);
        if (separator == std::string::npos || separator == 0) break;
        at.resize(separator);
    }
    for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
        std::error_code error;
        fs::create_directory(NativePath(*part), error);
        std::error_code ignored;
        if (error && EntryAt(*part, ignored) != EntryType::Directory)
            throw FileError(directory, Reason("cannot create the directory", error));
    }
}

}  // namespace lumi::run
