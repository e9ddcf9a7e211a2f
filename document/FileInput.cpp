/*
 * Reads a file whole into a string, or opens it as a stdio stream, but only after fstat on the
 * already opened descriptor shows a regular file no larger than the byte limit. readFileBytes
 * trusts the reported size only as a first guess: it keeps reading to the end and grows its
 * buffer, so files that report size 0 still come in whole. openRegularFile hands the checked
 * descriptor over to a stream. Each failure comes back as one line built from the path and the
 * action, with strerror's text where the system gave an error. The output string of readFileBytes
 * is left empty on every failure.
 */
#include "FileInput.h"

#include <algorithm>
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

std::string tooLarge(const std::string& path, std::uintmax_t maxBytes)
{
    return path + ": the file is larger than the limit of " + std::to_string(maxBytes) + " bytes";
}

// Closes the descriptor on every return from readFileBytes, whether it failed or not; -1 means
// there is nothing to close.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Opens `path` for reading once it is known to be a regular file of at most `maxBytes`
// bytes; `fd` is then open and `size` its size.
std::optional<std::string> openChecked(const std::string& path, std::uintmax_t maxBytes, int& fd,
                                       std::size_t& size)
{
    // fstat below runs on this descriptor, so the checks concern the very file that was opened.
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
    // On a refusal the descriptor is closed here and fd set back to -1, so the caller holds
    // nothing to close; on success the caller owns fd.
    if (refusal) {
        ::close(fd);
        fd = -1;
        return refusal;
    }
    size = static_cast<std::size_t>(info.st_size);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> readFileBytes(const std::string& path, std::uintmax_t maxBytes, std::string& bytes)
{
    bytes.clear();
    Descriptor file;
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one; the checks below then refuse both kinds.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file.fd < 0) {
        return failure(path, "open", errno);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        return failure(path, "read", errno);
    }
    // A directory gets the system's own EISDIR text, as an open or read failure would, rather than
    // the not-a-regular-file line.
    if (S_ISDIR(info.st_mode)) {
        return failure(path, "read", EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
        // A pipe or a device could feed the reader forever or block it.
        return path + ": cannot read: not a regular file";
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return tooLarge(path, maxBytes);
    }
    // One byte more than the file says it has: reading it tells that the end was reached.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        // A full buffer means the file outgrew its reported size. Once more than maxBytes bytes
        // are in, it is refused; otherwise the buffer grows to twice the bytes read plus 4096,
        // capped at maxBytes + 1 so that one byte past the limit can still be seen. Example: a
        // /proc file reporting size 0 starts with a 1-byte buffer, and after that byte is read the
        // buffer grows to min(maxBytes + 1, 4098).
        if (filled == bytes.size()) {
            if (filled > maxBytes) {
                bytes.clear();
                bytes.shrink_to_fit();
                return tooLarge(path, maxBytes);
            }
            bytes.resize(std::min<std::uintmax_t>(maxBytes + 1, filled * 2 + 4096));
        }
        const ssize_t done = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (done < 0) {
            // A read interrupted by a signal is retried; any other error throws away what was
            // read.
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            bytes.clear();
            bytes.shrink_to_fit();
            return failure(path, "read", error);
        }
        if (done == 0) {
            break;
        }
        filled += static_cast<std::size_t>(done);
    }
    if (filled > maxBytes) {
        bytes.clear();
        bytes.shrink_to_fit();
        return tooLarge(path, maxBytes);
    }
    // Drops the spare byte and any unused growth, leaving exactly the bytes read.
    bytes.resize(filled);
    return std::nullopt;
}

std::optional<std::string> openRegularFile(const std::string& path, std::uintmax_t maxBytes, InputFile& file)
{
    int fd = -1;
    std::size_t size = 0;
    if (auto refusal = openChecked(path, maxBytes, fd, size)) {
        return refusal;
    }
    // On success fdopen takes over fd, so closing the stream later closes the descriptor too. On
    // failure the descriptor is still held here: errno is saved first, because close may change
    // it.
    file.reset(::fdopen(fd, "rb"));
    if (!file) {
        int error = errno;
        ::close(fd);
        return failure(path, "open", error);
    }
    return std::nullopt;
}
