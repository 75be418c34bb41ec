#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <random>

#include "pending_file.h"

namespace amendo::platform {

namespace {

using location::AtStep;

int Fd(NativeHandle handle) {
    return static_cast<int>(handle);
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

// Writes every byte; a short write leaves what fitted in the file, and the
// next write says why.
void WriteFully(int fd, const char* bytes, std::size_t count, bool onDevice, ErrorLocation where) {
    while (count > 0) {
        std::size_t chunk = count > SSIZE_MAX ? SSIZE_MAX : count;
        ssize_t put = write(fd, bytes, chunk);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) Fail(FailureForErrno(FileStep::Writing, errno, onDevice), where);
        if (put == 0) Fail(onDevice ? FailureKind::DeviceIoError : FailureKind::DiskFull, where);
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
}

// Follows symbolic links to the name that is finally reached, which need not
// exist: writing through a dangling link creates its target.
std::string FinalTarget(const std::string& name) {
    std::string current = name;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        ssize_t got = readlink(current.c_str(), link.data(), link.size());
        if (got <= 0 || static_cast<std::size_t>(got) >= link.size()) return current;
        link.resize(static_cast<std::size_t>(got));
        current = link.front() == '/' ? link : DirectoryPart(current) + link;
    }
    return current;
}

// Six characters as mkstemp makes them; the exclusive creation guards against
// a clash, the randomness only makes one unlikely.
std::string RandomSuffix() {
    static std::mt19937_64 random([] {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^
               static_cast<std::uint64_t>(getpid()) ^
               static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count());
    }());
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, ' ');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

// Failures creating the new file that mean no new file can be made in that
// directory, so the output is written in place as it always was (which then
// fails, if it must, just as it always did).
bool NoNewFileCanBeMadeThere(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ENAMETOOLONG || err == ENOENT ||
           err == ENOTDIR || err == EINVAL;
}

// A sync that the file system does not offer (EINVAL) has nothing to do.
bool Synced(int fd) {
    return fsync(fd) == 0 || errno == EINVAL;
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
    return FailureForStep(step);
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
    const int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail(FailureForOpen(FileStep::OpenForReading, errno, resolved), where);
    handle_ = fd;
    struct stat st;
    if (fstat(fd, &st) != 0) Fail(FailureForErrno(FileStep::OpenForReading, errno), where);
    if (S_ISDIR(st.st_mode)) {
        Close();
        Fail(FailureKind::PathFileAccessError, where);
    }
    identity_ = IdentityOf(st);
}

InputFile::InputFile(const OutputFile& written, ErrorLocation where) : where_(where) {
    const int fd = dup(Fd(written.handle_));
    if (fd < 0) Fail(FailureForErrno(FileStep::OpenForReading, errno), where);
    handle_ = fd;
    struct stat st;
    if (lseek(fd, 0, SEEK_SET) != 0 || fstat(fd, &st) != 0)
        Fail(FailureForErrno(FileStep::OpenForReading, errno), where);
    identity_ = IdentityOf(st);
}

bool InputFile::StillLinked() const {
    struct stat st;
    return handle_ == kNoHandle || fstat(Fd(handle_), &st) != 0 || st.st_nlink > 0;
}

InputFile::~InputFile() {
    if (handle_ != kNoHandle) close(Fd(handle_));
}

std::size_t InputFile::ReadSome(char* into, std::size_t capacity) {
    if (capacity > SSIZE_MAX) capacity = SSIZE_MAX;
    for (;;) {
        ssize_t got = read(Fd(handle_), into, capacity);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR)
            Fail(FailureForErrno(FileStep::Reading, errno), AtStep(where_, location::kReadStep));
    }
}

void InputFile::Close() {
    if (handle_ == kNoHandle) return;
    const int fd = Fd(handle_);
    handle_ = kNoHandle;
    close(fd);  // nothing was written, so nothing can be lost here
}

OutputFile::OutputFile(const std::string& name, FileIdentity openAlready, ErrorLocation where)
    : where_(where) {
    CheckName(name, where);
    struct stat st;
    int fd = -1;
    // Another run in the same directory may create the name between the
    // removal and the creation; then the removal is simply done again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (lstat(name.c_str(), &st) == 0) {
            if (IdentityOf(st) == openAlready) Fail(FailureKind::FileAlreadyOpen, where);
            // Never write through whatever is there: a link could point anywhere.
            if (unlink(name.c_str()) != 0 && errno != ENOENT)
                Fail(FailureForOpen(FileStep::OpenForWriting, errno, name), where);
        }
        fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) break;
    }
    if (fd < 0) Fail(FailureForOpen(FileStep::OpenForWriting, errno, name), where);
    handle_ = fd;
    if (fstat(fd, &st) != 0) Fail(FailureForErrno(FileStep::OpenForWriting, errno), where);
    onDevice_ = !S_ISREG(st.st_mode);
    identity_ = IdentityOf(st);
}

OutputFile::~OutputFile() {
    if (handle_ != kNoHandle) close(Fd(handle_));
}

void OutputFile::WriteAll(const char* bytes, std::size_t count) {
    WriteFully(Fd(handle_), bytes, count, onDevice_, AtStep(where_, location::kWriteStep));
}

void OutputFile::Close() {
    if (handle_ == kNoHandle) return;
    const int fd = Fd(handle_);
    handle_ = kNoHandle;
    if (close(fd) != 0 && errno != EINTR) {
        Fail(FailureForErrno(FileStep::Writing, errno, onDevice_),
             AtStep(where_, location::kCloseStep));
    }
}

OutputReplacement::OutputReplacement(const std::string& name, FileIdentity openAlready,
                                     ErrorLocation where)
    : where_(where) {
    CheckName(name, where);
    target_ = FinalTarget(ResolveName(name));
    struct stat old;
    const bool exists = stat(target_.c_str(), &old) == 0;
    if (exists && IdentityOf(old) == openAlready) Fail(FailureKind::FileAlreadyOpen, where);

    if (!exists || S_ISREG(old.st_mode)) {
        if (exists) {
            // An output that could not be written before is refused as before,
            // and nothing is made: opened for writing, not emptied.
            const int probe = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
            if (probe < 0) Fail(FailureForOpen(FileStep::OpenForWriting, errno, target_), where);
            close(probe);
        }
        int err = EEXIST;
        for (int attempt = 0; attempt < 100 && (err == EEXIST || err == EINTR); ++attempt) {
            const std::string candidate = target_ + ".lumi-" + RandomSuffix();
            EndingSignalsHeld held;
            // An existing output's permissions are set below; a new one gets
            // 0666 less the umask, as writing it directly would.
            const int fd =
                open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     exists ? 0600 : 0666);
            err = errno;
            if (fd >= 0) {
                handle_ = fd;
                newName_ = candidate;
                SetPendingFile(newName_);
                break;
            }
        }
        if (newName_.empty() && !NoNewFileCanBeMadeThere(err)) {
            Fail(FailureForOpen(FileStep::OpenForWriting, err, target_),
                 AtStep(where, location::kCreateNewStep));
        }
        if (!newName_.empty()) {
            if (exists) {
                // Owner and group where that can be done (as root, or a group
                // the user is in); the permission bits always.
                if (fchown(Fd(handle_), old.st_uid, old.st_gid) != 0 &&
                    fchown(Fd(handle_), static_cast<uid_t>(-1), old.st_gid) != 0) {
                    // Keeping them is not always possible; the content matters.
                }
                if (fchmod(Fd(handle_), old.st_mode & 0777) != 0) {
                    const int cause = errno;
                    close(Fd(handle_));
                    handle_ = kNoHandle;
                    RemoveNewFile();
                    Fail(FailureForErrno(FileStep::OpenForWriting, cause),
                         AtStep(where, location::kCreateNewStep));
                }
            }
            return;
        }
    }
    // A device, a FIFO, or a directory where no new file can be made: written
    // directly, as always.
    const int fd = open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) Fail(FailureForOpen(FileStep::OpenForWriting, errno, target_), where);
    handle_ = fd;
    struct stat st;
    if (fstat(fd, &st) != 0) Fail(FailureForErrno(FileStep::OpenForWriting, errno), where);
    onDevice_ = !S_ISREG(st.st_mode);
}

OutputReplacement::~OutputReplacement() {
    if (handle_ != kNoHandle) close(Fd(handle_));
    RemoveNewFile();
}

void OutputReplacement::RemoveNewFile() {
    if (newName_.empty()) return;
    EndingSignalsHeld held;
    unlink(newName_.c_str());
    ClearPendingFile();
    newName_.clear();
}

void OutputReplacement::WriteAll(const char* bytes, std::size_t count) {
    WriteFully(Fd(handle_), bytes, count, onDevice_, AtStep(where_, location::kWriteStep));
}

void OutputReplacement::Commit() {
    const int fd = Fd(handle_);
    if (newName_.empty()) {
        handle_ = kNoHandle;
        if (close(fd) != 0 && errno != EINTR) {
            Fail(FailureForErrno(FileStep::Writing, errno, onDevice_),
                 AtStep(where_, location::kCloseStep));
        }
        return;
    }
    if (!Synced(fd))
        Fail(FailureForErrno(FileStep::Writing, errno), AtStep(where_, location::kSyncStep));
    handle_ = kNoHandle;
    if (close(fd) != 0 && errno != EINTR)
        Fail(FailureForErrno(FileStep::Writing, errno), AtStep(where_, location::kCloseStep));
    {
        EndingSignalsHeld held;
        if (rename(newName_.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            Fail(FailureForErrno(FileStep::OpenForWriting, err),
                 AtStep(where_, location::kRenameStep));
        }
        ClearPendingFile();
        newName_.clear();
    }
    // The rename itself reaches the disk only with its directory.
    const std::string directory = DirectoryPart(target_);
    const int dir =
        open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        Fail(FailureForErrno(FileStep::Writing, errno),
             AtStep(where_, location::kSyncDirectoryStep));
    const bool synced = Synced(dir);
    const int err = errno;
    close(dir);
    if (!synced)
        Fail(FailureForErrno(FileStep::Writing, err), AtStep(where_, location::kSyncDirectoryStep));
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
