#include "FileInput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string failure(const std::string& path, const char* action, int error)
{
    return path + ": cannot " + action + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::string& content,
                                         std::uintmax_t maxBytes)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return failure(path, "open", errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        return failure(path, "read", error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return path + ": cannot read: not a regular file";
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return path + ": the file is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    }
    content.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t got = ::read(fd, content.data() + done, content.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            int error = errno;
            ::close(fd);
            return failure(path, "read", error);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    content.resize(done);
    ::close(fd);
    return std::nullopt;
}
