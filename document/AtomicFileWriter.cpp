#include "AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BufferBytes = 1u << 20;
// Written data beyond this is handed to the disk while more is produced, so that the
// final flush waits for little.
constexpr long long WriteBackStep = 8ll << 20;

std::string failure(const std::string& path, const char* action, int error)
{
    return path + ": cannot " + action + ": " + std::strerror(error);
}

std::string directoryOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file gets the permissions any program's new file would get; a replaced one
// keeps its own.
mode_t modeFor(const std::string& path)
{
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        return existing.st_mode & 07777;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void syncDirectory(const std::string& directory)
{
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : path_(path)
{
    if (path.empty()) {
        failure_ = "(empty file name): cannot write: no file name given";
        return;
    }
    temporary_.assign(path.begin(), path.end());
    const char suffix[] = ".tmp-XXXXXX";
    temporary_.insert(temporary_.end(), suffix, suffix + sizeof suffix);
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = failure(path_, "create", errno);
        return;
    }
    buffer_.resize(BufferBytes);
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temporary_.data());
    }
}

void AtomicFileWriter::fail(const char* action, int error)
{
    if (!failure_) {
        failure_ = failure(path_, action, error);
    }
}

bool AtomicFileWriter::write(std::string_view content)
{
    if (failure_) {
        return false;
    }
    if (content.size() > buffer_.size() - used_) {
        if (!flush()) {
            return false;
        }
        if (content.size() >= buffer_.size()) {
            return writeOut(content);
        }
    }
    std::memcpy(buffer_.data() + used_, content.data(), content.size());
    used_ += content.size();
    return true;
}

bool AtomicFileWriter::flush()
{
    const std::size_t used = used_;
    used_ = 0;
    return writeOut({buffer_.data(), used});
}

bool AtomicFileWriter::writeOut(std::string_view content)
{
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t done = ::write(fd_, p, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write", errno);
            return false;
        }
        p += done;
        left -= static_cast<std::size_t>(done);
    }
    written_ += static_cast<long long>(content.size());
    if (written_ - started_ >= WriteBackStep) {
        // Only a hint: commit's fsync is what guarantees the data is on disk.
        ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
    return true;
}

std::optional<std::string> AtomicFileWriter::commit()
{
    if (!failure_ && flush()) {
        if (::fchmod(fd_, modeFor(path_)) != 0 || ::fsync(fd_) != 0) {
            fail("write", errno);
        }
    }
    if (fd_ < 0) {
        return failure_;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail("write", errno);
    }
    if (!failure_ && ::rename(temporary_.data(), path_.c_str()) != 0) {
        fail("write", errno);
    }
    if (failure_) {
        ::unlink(temporary_.data());
        return failure_;
    }
    syncDirectory(directoryOf(path_));
    return std::nullopt;
}
