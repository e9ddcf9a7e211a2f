#include "AtomicFileWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t BufferBytes = 1u << 20;
// Writes that bypass the cache start and end on this boundary, in memory and in the file;
// larger pieces, as each one waits for the disk.
constexpr std::size_t DirectAlignment = AtomicFileWriter::Alignment;
constexpr std::size_t DirectBufferBytes = 8u << 20;
// Written data beyond this is handed to the disk while more is produced, so that the
// final flush waits for little.
constexpr long long WriteBackStep = 8ll << 20;
// Links followed at the end of an output path before giving up, as the kernel's own bound.
constexpr int MaxLinkHops = 40;

std::string failureText(const std::string& path, const char* action, int error)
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

void syncDirectory(const std::string& directory)
{
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Temporary files being written, which a terminating signal removes before the program
// ends. The handler may run at any moment in any thread, so the table is fixed and each
// slot an atomic pointer to a name that stays put while the slot holds it.
constexpr std::size_t PendingSlots = 64;
std::array<std::atomic<const char*>, PendingSlots> pending{};
static_assert(std::atomic<const char*>::is_always_lock_free);
constexpr std::array<int, 3> cleanedSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removePendingThenDie(int signal)
{
    const int saved = errno;
    for (auto& slot : pending) {
        if (const char* name = slot.load()) {
            ::unlink(name);
        }
    }
    // SA_RESETHAND has put back the default action; the signal is blocked until the
    // handler returns, and then ends the program as it would have without us.
    ::raise(signal);
    errno = saved;
}

// Only where the signal would otherwise end the program: a handler of the program's own,
// or an ignored signal, stays as it is.
void installSignalCleanup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : cleanedSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0
                || current.sa_handler != SIG_DFL) {
                continue;
            }
            struct sigaction cleanup {};
            cleanup.sa_handler = removePendingThenDie;
            sigemptyset(&cleanup.sa_mask);
            for (int other : cleanedSignals) {
                sigaddset(&cleanup.sa_mask, other);
            }
            cleanup.sa_flags = SA_RESETHAND | SA_RESTART;
            ::sigaction(signal, &cleanup, nullptr);
        }
    });
}

// A slot for `name`, or -1 when every slot is taken (the file is then removed on every
// failure but a signal).
int holdPending(const char* name)
{
    installSignalCleanup();
    for (std::size_t k = 0; k < pending.size(); ++k) {
        const char* expected = nullptr;
        if (pending[k].compare_exchange_strong(expected, name)) {
            return static_cast<int>(k);
        }
    }
    return -1;
}

}  // namespace

std::string outputTarget(const std::string& path)
{
    std::string target = path;
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return target;
        }
        std::vector<char> link(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) {
            return path;
        }
        std::string next(link.data(), static_cast<std::size_t>(length));
        const auto slash = target.find_last_of('/');
        if (next.front() != '/' && slash != std::string::npos) {
            next = target.substr(0, slash + 1) + next;
        }
        target = std::move(next);
    }
    return path;
}

void AtomicFileWriter::Free::operator()(char* p) const
{
    std::free(p);
}

AtomicFileWriter::AtomicFileWriter(const std::string& path, bool bypassCache) : path_(path)
{
    if (path.empty()) {
        failure_ = "(empty file name): cannot write: no file name given";
        return;
    }
    target_ = outputTarget(path);
    struct stat existing {};
    const bool exists = ::lstat(target_.c_str(), &existing) == 0;
    if (exists && S_ISLNK(existing.st_mode)) {
        // Links that go round: what the system says of them, and the link left alone.
        failure_ = failureText(path_, "write", ELOOP);
        return;
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        failure_ = failureText(path_, "write", EISDIR);
        return;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // A pipe's reader or a device takes the bytes as they come; there is nothing to
        // replace, and a regular file put in its place would break what the user set up.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            failure_ = failureText(path_, "open", errno);
            return;
        }
    } else {
        openTemporary(target_, exists, existing.st_mode & 07777, existing.st_uid, existing.st_gid);
        if (fd_ < 0) {
            return;
        }
        if (bypassCache) {
            // Refused where the file system has no such writes; the cache then takes them.
            const int flags = ::fcntl(fd_, F_GETFL);
            direct_ = flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0;
        }
    }
    capacity_ = direct_ ? DirectBufferBytes : BufferBytes;
    buffer_.reset(static_cast<char*>(std::aligned_alloc(DirectAlignment, capacity_)));
    if (!buffer_) {
        throw std::bad_alloc();
    }
}

void AtomicFileWriter::openTemporary(const std::string& target, bool exists, mode_t mode, uid_t owner,
                                     gid_t group)
{
    temporary_.assign(target.begin(), target.end());
    const char suffix[] = ".tmp-XXXXXX";
    temporary_.insert(temporary_.end(), suffix, suffix + sizeof suffix);
    // The slot is taken before the file exists, so that no moment leaves it unlisted.
    slot_ = holdPending(temporary_.data());
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        failure_ = failureText(path_, "create", errno);
        forgetTemporary();
        temporary_.clear();
        return;
    }
    if (exists) {
        // A replaced file keeps its own permissions and, where the system lets us, owner.
        mode_ = mode;
        if (::fchown(fd_, owner, group) != 0) {
            // Not ours to give away: the new file stays the writer's, as any new file.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;
    }
}

void AtomicFileWriter::forgetTemporary()
{
    if (slot_ >= 0) {
        pending[static_cast<std::size_t>(slot_)].store(nullptr);
        slot_ = -1;
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (fd_ >= 0) {
        ::close(fd_);
        if (!temporary_.empty()) {
            ::unlink(temporary_.data());
        }
    }
    forgetTemporary();
}

void AtomicFileWriter::fail(const char* action, int error)
{
    if (!failure_) {
        failure_ = failureText(path_, action, error);
    }
}

bool AtomicFileWriter::write(std::string_view content)
{
    if (failure_) {
        return false;
    }
    if (direct_) {
        // Through the aligned buffer, written out whenever it is full.
        while (!content.empty()) {
            const std::size_t take = std::min(content.size(), capacity_ - used_);
            std::memcpy(buffer_.get() + used_, content.data(), take);
            used_ += take;
            content.remove_prefix(take);
            if (used_ == capacity_ && !flush()) {
                return false;
            }
        }
        return true;
    }
    if (content.size() > capacity_ - used_) {
        if (!flush()) {
            return false;
        }
        if (content.size() >= capacity_) {
            return writeOut(content);
        }
    }
    std::memcpy(buffer_.get() + used_, content.data(), content.size());
    used_ += content.size();
    return true;
}

std::size_t AtomicFileWriter::nextOffsetInBlock() const
{
    return used_ % DirectAlignment;  // the buffer's pieces go out whole, so its start is aligned
}

bool AtomicFileWriter::writeInPlace(char* buffer, std::size_t lead, std::size_t size)
{
    if (failure_) {
        return false;
    }
    if (!direct_ || lead != nextOffsetInBlock()) {
        return write({buffer + lead, size});
    }
    // The buffered bytes' last partial block goes in front of the piece, the aligned rest
    // out first; the piece's own partial end stays buffered for what follows.
    if (used_ > lead && !writeOut({buffer_.get(), used_ - lead})) {
        return false;
    }
    std::memcpy(buffer, buffer_.get() + (used_ - lead), lead);
    const std::size_t total = lead + size;
    const std::size_t aligned = total - total % DirectAlignment;
    used_ = total - aligned;
    std::memcpy(buffer_.get(), buffer + aligned, used_);
    return writeOut({buffer, aligned});
}

bool AtomicFileWriter::flush()
{
    const std::size_t used = used_;
    used_ = 0;
    return writeOut({buffer_.get(), used});
}

bool AtomicFileWriter::leaveDirect()
{
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) != 0) {
        fail("write", errno);
        return false;
    }
    direct_ = false;
    return true;
}

bool AtomicFileWriter::writeOut(std::string_view content)
{
    if (direct_ && content.size() % DirectAlignment != 0) {
        // Only the file's last piece ends off the boundary: the aligned part goes as the
        // rest did, the remainder through the cache.
        const std::size_t aligned = content.size() - content.size() % DirectAlignment;
        if (!writeOut(content.substr(0, aligned)) || !leaveDirect()) {
            return false;
        }
        content.remove_prefix(aligned);
    }
    const char* p = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t done = ::write(fd_, p, left);
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EINVAL && direct_) {
                // The file system took the flag but not the write (alignment, or no such
                // writes after all); nothing was written, so the cache takes it instead.
                if (!leaveDirect()) {
                    return false;
                }
                continue;
            }
            fail("write", errno);
            return false;
        }
        p += done;
        left -= static_cast<std::size_t>(done);
    }
    written_ += static_cast<long long>(content.size());
    if (!temporary_.empty() && !direct_ && written_ - started_ >= WriteBackStep) {
        // Only a hint: commit's fsync is what guarantees the data is on disk.
        ::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
    return true;
}

std::optional<std::string> AtomicFileWriter::commit()
{
    if (fd_ < 0) {
        return failure_;
    }
    const bool replacing = !temporary_.empty();
    if (!failure_ && flush() && replacing) {
        if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0) {
            fail("write", errno);
        }
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
        fail("write", errno);
    }
    if (!replacing) {
        return failure_;
    }
    if (!failure_ && ::rename(temporary_.data(), target_.c_str()) != 0) {
        fail("write", errno);
    }
    if (failure_) {
        ::unlink(temporary_.data());
        forgetTemporary();
        return failure_;
    }
    forgetTemporary();
    syncDirectory(directoryOf(target_));
    return std::nullopt;
}
