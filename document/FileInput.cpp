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

// Opens `path` for reading once it is known to be a regular file of at most `maxBytes`
// bytes; `fd` is then open and `size` its size.
std::optional<std::string> openChecked(const std::string& path, std::uintmax_t maxBytes, int& fd,
                                       std::size_t& size)
{
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return failure(path, "open", errno);
    }
    struct stat info {};
    std::optional<std::string> refusal;
    if (::fstat(fd, &info) != 0) {
        refusal = failure(path, "read", errno);
    } else if (!S_ISREG(info.st_mode)) {
        refusal = path + ": cannot read: not a regular file";
    } else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        refusal = path + ": the file is larger than the limit of " + std::to_string(maxBytes) + " bytes";
    }
    if (refusal) {
        ::close(fd);
        fd = -1;
        return refusal;
    }
    size = static_cast<std::size_t>(info.st_size);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> openRegularFile(const std::string& path, std::uintmax_t maxBytes, InputFile& file)
{
    int fd = -1;
    std::size_t size = 0;
    if (auto refusal = openChecked(path, maxBytes, fd, size)) {
        return refusal;
    }
    file.reset(::fdopen(fd, "rb"));
    if (!file) {
        int error = errno;
        ::close(fd);
        return failure(path, "open", error);
    }
    return std::nullopt;
}
