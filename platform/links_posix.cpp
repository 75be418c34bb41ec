#include "platform/links.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace os {

namespace {

// As many links as the kernel follows in one lookup.
constexpr int kMostHops = 40;

std::string DirectoryPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Following(const std::string& from, const std::string& link) {
    return link.front() == '/' ? link : DirectoryPrefix(from) + link;
}

// The directories whose entries are this process's open descriptors.
bool ListsOwnDescriptors(const std::string& directory) {
    char* real = realpath(directory.empty() ? "." : directory.c_str(), nullptr);
    if (!real) return false;
    const std::string resolved = real;
    free(real);
    const std::string own = "/proc/" + std::to_string(getpid());
    if (resolved == "/dev/fd" || resolved == own + "/fd") return true;
    // /proc/thread-self/fd
    return resolved.starts_with(own + "/task/") && resolved.ends_with("/fd");
}

}  // namespace

std::optional<std::string> ReadLink(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    // The size lstat gives is only a hint (0 on some file systems).
    std::string link(static_cast<std::size_t>(st.st_size) + 256, '\0');
    ssize_t n;
    while ((n = readlink(path.c_str(), link.data(), link.size())) >= 0 &&
           static_cast<std::size_t>(n) == link.size())
        link.resize(2 * link.size());
    if (n <= 0) return std::nullopt;
    link.resize(static_cast<std::size_t>(n));
    return link;
}

std::optional<std::string> FinalTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMostHops; ++hop) {
        const std::optional<std::string> link = ReadLink(current);
        if (!link) return current;
        current = Following(current, *link);
    }
    return std::nullopt;
}

std::optional<int> DescriptorNamedBy(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMostHops; ++hop) {
        const std::string directory = DirectoryPrefix(current);
        const std::string base = current.substr(directory.size());
        if (!base.empty() && base.size() <= 9 &&
            std::all_of(base.begin(), base.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
            ListsOwnDescriptors(directory)) {
            const int fd = std::stoi(base);
            if (fcntl(fd, F_GETFD) == -1) return std::nullopt;
            return fd;
        }
        const std::optional<std::string> link = ReadLink(current);
        if (!link) return std::nullopt;
        current = Following(current, *link);
    }
    return std::nullopt;
}

}  // namespace os
