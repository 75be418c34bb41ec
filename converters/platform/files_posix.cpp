#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/ending_signals.h"

namespace converters {

namespace {

std::size_t ReadFully(int fd, std::uint8_t* into, std::size_t size, int& error) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, into + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    return got;
}

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// The file a write through `path` would reach: symbolic links followed to the
// end, which may not exist yet.
std::string FinalTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        // The size lstat gives is only a hint (0 on some file systems).
        std::string link(static_cast<std::size_t>(st.st_size) + 256, '\0');
        ssize_t n;
        while ((n = readlink(path.c_str(), link.data(), link.size())) >= 0 &&
               static_cast<std::size_t>(n) == link.size())
            link.resize(2 * link.size());
        if (n <= 0) break;
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return path;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RandomSuffix() {
    static std::mt19937_64 random{std::random_device{}() ^
                                  (static_cast<std::uint64_t>(getpid()) << 32)};
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

// In a sticky directory (/tmp) only the file's owner, the directory's owner
// or root may rename over a file, even one everybody may write.
bool MayNotReplace(const std::string& directory, const struct stat& old) {
    struct stat dir {};
    const uid_t me = geteuid();
    return stat(directory.c_str(), &dir) == 0 && (dir.st_mode & S_ISVTX) != 0 && me != 0 &&
           old.st_uid != me && dir.st_uid != me;
}

// Creation failures that mean "not here", after which the output is written
// in place, as it could be before the new file existed.
bool NoNewFileHere(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == ENAMETOOLONG;
}

}  // namespace

ImageFile::~ImageFile() {
    Close();
}

bool ImageFile::Open(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    handle_ = fd;
    // A directory opens fine but can never be read as an image.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        error_ = EISDIR;
        Close();
        return false;
    }
    return true;
}

bool ImageFile::Close() {
    if (handle_ < 0) return true;
    int r = close(Fd(handle_));
    handle_ = -1;
    return r == 0;
}

std::size_t ImageFile::Read(std::uint8_t* into, std::size_t size) {
    if (error_ != 0) return 0;
    return ReadFully(Fd(handle_), into, size, error_);
}

bool ImageFile::ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) {
    if (error_ != 0) return false;
    struct stat st;
    // Only a regular file has an end to count back from.
    if (fstat(Fd(handle_), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < fromEnd)
        return false;
    if (lseek(Fd(handle_), st.st_size - static_cast<off_t>(fromEnd), SEEK_SET) < 0) return false;
    return ReadFully(Fd(handle_), into, size, error_) == size;
}

std::string ImageFile::ErrorText() const {
    return std::strerror(error_);
}

HeaderFile::~HeaderFile() {
    Discard();
}

bool HeaderFile::Open(const std::string& path) {
    PrepareForEndingRequests();
    // Opening for writing without emptying refuses a read-only file or a
    // directory exactly as writing in place would, before anything is made.
    int existing = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    struct stat old {};
    if (existing >= 0) {
        if (fstat(existing, &old) != 0 || !S_ISREG(old.st_mode)) {
            mode_ = Mode::Direct;
            handle_ = existing;
            return true;
        }
    } else if (errno != ENOENT) {
        error_ = errno;
        return false;
    }

    target_ = FinalTarget(path);
    const std::string prefix =
        DirectoryOf(target_) + "/" + target_.substr(target_.rfind('/') + 1) + ".lumi-";
    int created = -1;
    int createError = 0;
    if (existing >= 0 && MayNotReplace(DirectoryOf(target_), old)) {
        createError = EPERM;
    } else {
        EndingRequestsHeld held;
        for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
            newFile_ = prefix + RandomSuffix();
            if (!RemoveOnEndingRequest(newFile_.c_str())) {
                createError = ENAMETOOLONG;
                break;
            }
            created =
                open(newFile_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            createError = created < 0 ? errno : 0;
            if (created < 0) RemoveOnEndingRequest(nullptr);
            if (created < 0 && createError != EEXIST) break;
        }
    }
    if (created >= 0) {
        if (existing >= 0) {
            struct stat made {};
            fstat(created, &made);
            // Owner and group only where this user may give them away.
            if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
                fchown(created, old.st_uid, old.st_gid) != 0)
                static_cast<void>(fchown(created, static_cast<uid_t>(-1), old.st_gid));
            fchmod(created, old.st_mode & 0777);
            close(existing);
        }
        mode_ = Mode::Replace;
        handle_ = created;
        return true;
    }
    newFile_.clear();
    if (!NoNewFileHere(createError)) {
        if (existing >= 0) close(existing);
        error_ = createError;
        return false;
    }
    if (existing >= 0) {
        if (ftruncate(existing, 0) != 0) {
            error_ = errno;
            close(existing);
            return false;
        }
    } else {
        existing = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
        if (existing < 0) {
            error_ = errno;
            return false;
        }
    }
    mode_ = Mode::InPlace;
    handle_ = existing;
    return true;
}

void HeaderFile::Write(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        ssize_t n = write(Fd(handle_), data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            error_ = errno;
        }
    }
}

bool HeaderFile::Commit() {
    if (handle_ < 0) return error_ == 0;
    const int fd = Fd(handle_);
    if (mode_ == Mode::Replace && error_ == 0 && fsync(fd) != 0) error_ = errno;
    if (close(fd) != 0 && error_ == 0) error_ = errno;
    handle_ = -1;
    if (mode_ != Mode::Replace) return error_ == 0;
    if (error_ != 0) {
        Discard();
        return false;
    }
    {
        EndingRequestsHeld held;
        if (rename(newFile_.c_str(), target_.c_str()) != 0) {
            error_ = errno;
            unlink(newFile_.c_str());
        }
        RemoveOnEndingRequest(nullptr);
        newFile_.clear();
    }
    if (error_ != 0) return false;
    // The rename itself is durable only once the directory is synced.
    const int dir = open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        if (fsync(dir) != 0 && errno != EINVAL && errno != EROFS) error_ = errno;
        close(dir);
    }
    return error_ == 0;
}

void HeaderFile::Discard() {
    if (handle_ >= 0) {
        close(Fd(handle_));
        handle_ = -1;
    }
    if (newFile_.empty()) return;
    EndingRequestsHeld held;
    unlink(newFile_.c_str());
    RemoveOnEndingRequest(nullptr);
    newFile_.clear();
}

std::string HeaderFile::ErrorText() const {
    return std::strerror(error_);
}

}  // namespace converters
