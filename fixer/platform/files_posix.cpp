#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace amendo::platform {

namespace {

// Offsets added to a file's location for the steps after opening it, so every
// failing step has its own address in the report.
constexpr std::uint16_t kReadStep = 0x0010;
constexpr std::uint16_t kWriteStep = 0x0020;
constexpr std::uint16_t kCloseStep = 0x0030;

ErrorLocation Step(ErrorLocation where, std::uint16_t step) {
    return {where.segment, static_cast<std::uint16_t>(where.offset + step)};
}

[[noreturn]] void Fail(FailureKind kind, ErrorLocation where) {
    throw FatalError(kind, where);
}

void CheckName(const std::string& name, ErrorLocation where) {
    if (name.empty()) Fail(FailureKind::BadFileNameOrNumber, where);
    if (name.find_first_of("*?") != std::string::npos) Fail(FailureKind::BadFileName, where);
}

std::string DirectoryPart(const std::string& name) {
    std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool DirectoryExists(const std::string& directoryPart) {
    if (directoryPart.empty()) return true;
    struct stat st;
    return stat(directoryPart.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A missing file and a missing directory on the way to it get different messages.
FailureKind FailureForOpen(FileStep step, int err, const std::string& name) {
    if (err == ENOENT && !DirectoryExists(DirectoryPart(name))) return FailureKind::PathNotFound;
    return FailureForErrno(step, err);
}

bool SameLetters(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

FailureKind FailureForErrno(FileStep step, int err, bool onDevice) {
    switch (err) {
        case ENOENT:
            return step == FileStep::OpenForWriting ? FailureKind::PathNotFound
                                                    : FailureKind::FileNotFound;
        case ENOTDIR:
            return FailureKind::PathNotFound;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return onDevice ? FailureKind::DeviceIoError : FailureKind::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return FailureKind::PathFileAccessError;
        case ETXTBSY:
        case EBUSY:
        case EAGAIN:
            return FailureKind::PermissionDenied;
        case EMFILE:
        case ENFILE:
            return FailureKind::TooManyFiles;
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
        case ELOOP:
            return FailureKind::BadFileName;
        case EIO:
        case ENXIO:
        case ENODEV:
            return FailureKind::DeviceIoError;
        default:
            break;
    }
    switch (step) {
        case FileStep::OpenForReading:
            return FailureKind::FileNotFound;
        case FileStep::OpenForWriting:
        case FileStep::Deleting:
            return FailureKind::PathFileAccessError;
        case FileStep::Reading:
        case FileStep::Writing:
            break;
    }
    return FailureKind::DeviceIoError;
}

std::string ResolveName(const std::string& typed) {
    struct stat st;
    if (typed.empty() || lstat(typed.c_str(), &st) == 0 || errno != ENOENT) return typed;
    const std::string directory = DirectoryPart(typed);
    const std::string base = typed.substr(directory.size());
    if (base.empty()) return typed;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return typed;
    // Several spellings may match; the smallest wins, so the choice never
    // depends on the order the directory happens to list them in.
    std::string match;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (SameLetters(candidate, base) && (match.empty() || candidate < match)) match = candidate;
    }
    closedir(dir);
    return match.empty() ? typed : directory + match;
}

InputFile::InputFile(const std::string& name, ErrorLocation where) : where_(where) {
    CheckName(name, where);
    const std::string resolved = ResolveName(name);
    fd_ = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(FailureForOpen(FileStep::OpenForReading, errno, resolved), where);
    struct stat st;
    if (fstat(fd_, &st) != 0) Fail(FailureForErrno(FileStep::OpenForReading, errno), where);
    if (S_ISDIR(st.st_mode)) {
        close(fd_);
        fd_ = -1;
        Fail(FailureKind::PathFileAccessError, where);
    }
    identity_ = IdentityOf(st);
}

InputFile::InputFile(const OutputFile& written, ErrorLocation where) : where_(where) {
    fd_ = dup(written.fd_);
    if (fd_ < 0) Fail(FailureForErrno(FileStep::OpenForReading, errno), where);
    struct stat st;
    if (lseek(fd_, 0, SEEK_SET) != 0 || fstat(fd_, &st) != 0)
        Fail(FailureForErrno(FileStep::OpenForReading, errno), where);
    identity_ = IdentityOf(st);
}

bool InputFile::StillLinked() const {
    struct stat st;
    return fd_ < 0 || fstat(fd_, &st) != 0 || st.st_nlink > 0;
}

InputFile::~InputFile() {
    if (fd_ >= 0) close(fd_);
}

std::size_t InputFile::ReadSome(char* into, std::size_t capacity) {
    if (capacity > SSIZE_MAX) capacity = SSIZE_MAX;
    for (;;) {
        ssize_t got = read(fd_, into, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR)
            Fail(FailureForErrno(FileStep::Reading, errno), Step(where_, kReadStep));
    }
}

void InputFile::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    close(fd);  // nothing was written, so nothing can be lost here
}

OutputFile::OutputFile(const std::string& name, Creation creation, FileIdentity openAlready,
                       ErrorLocation where)
    : where_(where) {
    CheckName(name, where);
    std::string target = name;
    struct stat st;
    if (creation == Creation::Afresh) {
        // Another run in the same directory may create the name between the
        // removal and the creation; then the removal is simply done again.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (lstat(name.c_str(), &st) == 0) {
                if (IdentityOf(st) == openAlready) Fail(FailureKind::FileAlreadyOpen, where);
                // Never write through whatever is there: a link could point anywhere.
                if (unlink(name.c_str()) != 0 && errno != ENOENT)
                    Fail(FailureForOpen(FileStep::OpenForWriting, errno, name), where);
            }
            fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
    } else {
        target = ResolveName(name);
        if (stat(target.c_str(), &st) == 0 && IdentityOf(st) == openAlready)
            Fail(FailureKind::FileAlreadyOpen, where);
        fd_ = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    }
    if (fd_ < 0) Fail(FailureForOpen(FileStep::OpenForWriting, errno, target), where);
    if (fstat(fd_, &st) != 0) Fail(FailureForErrno(FileStep::OpenForWriting, errno), where);
    onDevice_ = !S_ISREG(st.st_mode);
    identity_ = IdentityOf(st);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) close(fd_);
}

void OutputFile::WriteAll(const char* bytes, std::size_t count) {
    while (count > 0) {
        std::size_t chunk = count > SSIZE_MAX ? SSIZE_MAX : count;
        ssize_t put = write(fd_, bytes, chunk);
        if (put < 0 && errno == EINTR) continue;
        // A short write leaves what fitted in the file; the next write says why.
        if (put < 0) {
            Fail(FailureForErrno(FileStep::Writing, errno, onDevice_), Step(where_, kWriteStep));
        }
        if (put == 0) {
            Fail(onDevice_ ? FailureKind::DeviceIoError : FailureKind::DiskFull,
                 Step(where_, kWriteStep));
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
}

void OutputFile::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && errno != EINTR) {
        Fail(FailureForErrno(FileStep::Writing, errno, onDevice_), Step(where_, kCloseStep));
    }
}

void DeleteFile(const std::string& name, ErrorLocation where) {
    CheckName(name, where);
    if (unlink(name.c_str()) != 0) Fail(FailureForErrno(FileStep::Deleting, errno), where);
}

void DeleteOwnFile(const std::string& name, const InputFile& ours, ErrorLocation where) {
    if (!ours.StillLinked()) return;
    struct stat st;
    if (lstat(name.c_str(), &st) == 0 && !(IdentityOf(st) == ours.identity())) return;
    DeleteFile(name, where);
}

}  // namespace amendo::platform
