#include "lumi/run/disk_files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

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
    const fs::file_status status = fs::status(path, error);
    if (error) throw FileError(path, Reason("cannot read", error));
    if (fs::is_directory(status)) throw FileError(path, "cannot read: it is a directory");
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(path, Reason("cannot open", errno));
    std::vector<std::uint8_t> bytes;
    // Room for the whole file at once: growing by doubling would touch up to
    // twice its size in fresh memory.
    std::error_code sizeError;
    const auto size = fs::file_size(path, sizeError);
    if (!sizeError) bytes.reserve(static_cast<std::size_t>(size));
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
            fs::remove(temporary_, ignored);
        }
    }
    void Commit() override {
        std::error_code error;
        fs::rename(temporary_, path_, error);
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
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error) throw FileError(path, Reason("cannot read", error));
    return ReadWhole(path);
}

bool ProvisionalOutputStore::HoldsExactly(const std::string& path,
                                          std::span<const std::uint8_t> bytes) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error || size != bytes.size()) return false;
    std::ifstream in(path, std::ios::binary);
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
    return at == bytes.size();
}

std::unique_ptr<PendingOutput> ProvisionalOutputStore::Prepare(
    const std::string& path, std::span<const std::uint8_t> bytes) {
    // A directory in the output's place would only fail at the rename, when
    // the image's other outputs may already be replaced; refusing it here
    // keeps all of them as they were.
    std::error_code statusError;
    if (fs::is_directory(path, statusError)) {
        throw FileError(path, Reason("cannot replace", EISDIR));
    }
    const std::string temporary = path + ".tmp-" + RandomSuffix();
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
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
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) throw FileError(directory, Reason("cannot create the directory", error));
}

}  // namespace lumi::run
