#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

FilePcxInput::~FilePcxInput() {
    Close();
}

bool FilePcxInput::Open(const std::string& path) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    // A directory opens fine but can never be read as an image.
    struct stat st;
    if (fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        error_ = EISDIR;
        Close();
        return false;
    }
    return true;
}

bool FilePcxInput::Close() {
    if (fd_ < 0) return true;
    int r = close(fd_);
    fd_ = -1;
    return r == 0;
}

std::size_t FilePcxInput::Read(std::uint8_t* into, std::size_t size) {
    if (error_ != 0) return 0;
    return ReadFully(fd_, into, size, error_);
}

bool FilePcxInput::ReadFromEnd(std::uint64_t fromEnd, std::uint8_t* into, std::size_t size) {
    if (error_ != 0) return false;
    struct stat st;
    // Only a regular file has an end to count back from.
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) < fromEnd)
        return false;
    if (lseek(fd_, st.st_size - static_cast<off_t>(fromEnd), SEEK_SET) < 0) return false;
    return ReadFully(fd_, into, size, error_) == size;
}

std::string FilePcxInput::ErrorText() const {
    return std::strerror(error_);
}

HeaderFile::~HeaderFile() {
    Close();
}

bool HeaderFile::Open(const std::string& path) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

void HeaderFile::Write(const char* data, std::size_t size) {
    while (size > 0 && error_ == 0) {
        ssize_t n = write(fd_, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            error_ = errno;
        }
    }
}

bool HeaderFile::Close() {
    if (fd_ < 0) return error_ == 0;
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    return error_ == 0;
}

std::string HeaderFile::ErrorText() const {
    return std::strerror(error_);
}

}  // namespace converters
