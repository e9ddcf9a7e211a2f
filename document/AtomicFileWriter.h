#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The one way the program writes a file. A regular file (or a path that does not exist
// yet) is replaced so that readers see either the old file or the complete new one: what
// is written goes, in large pieces, to a temporary file beside it, which commit() flushes
// to disk and renames over it. A symbolic link is followed and its final target replaced
// that way, keeping the target's permissions. A FIFO, a device or any other file that is
// not regular is written directly, as a stream. Without a successful commit the target
// stays as it was and the temporary file is removed, also when SIGINT, SIGTERM or SIGHUP
// ends the program while the file is being written.
class AtomicFileWriter {
public:
    // `bypassCache`: for a large file written once, the data goes from the writer's buffer
    // straight to the disk rather than through the system's file cache, where the file
    // system allows it; the bytes are the same either way.
    explicit AtomicFileWriter(const std::string& path, bool bypassCache = false);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends; false once anything has failed, the reason kept for commit().
    bool write(std::string_view content);

    // For a caller that lays out large pieces itself, in buffers aligned to `Alignment`, so
    // that they can go to the disk without being copied. Where in its aligned block the
    // next byte written falls: a piece started that far into an aligned buffer lines up.
    static constexpr std::size_t Alignment = 4096;
    std::size_t nextOffsetInBlock() const;
    // Appends the `size` bytes at `buffer + lead`, as write() would. `buffer` is aligned to
    // `Alignment`, and its first `lead` bytes are the writer's to overwrite. When `lead` is
    // nextOffsetInBlock() and writes bypass the cache, the bytes go from `buffer` itself.
    bool writeInPlace(char* buffer, std::size_t lead, std::size_t size);
    // Returns nothing on success, else one line naming the file and the system's reason.
    std::optional<std::string> commit();
    // The first failure so far, in commit's words; a writer dropped without commit
    // leaves the target as it was.
    const std::optional<std::string>& failure() const { return failure_; }

private:
    void openTemporary(const std::string& target, bool exists, mode_t mode, uid_t owner, gid_t group);
    bool writeOut(std::string_view content);
    bool flush();
    bool leaveDirect();
    void fail(const char* action, int error);
    void forgetTemporary();

    std::string path_;    // as the caller named it, for messages
    std::string target_;  // what is replaced: the path with its links followed
    std::vector<char> temporary_;  // empty when writing directly
    int slot_ = -1;                // in the table of temporary files a signal removes
    int fd_ = -1;
    mode_t mode_ = 0;
    std::optional<std::string> failure_;
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> buffer_;  // aligned as the disk takes it when bypassing the cache
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    bool direct_ = false;  // writes bypass the cache: whole aligned pieces only
    long long started_ = 0;  // bytes handed to the kernel for writing back so far
    long long written_ = 0;
};

// The file that writing to `path` replaces or creates: `path` with every symbolic link at
// its end followed (a link to a missing file gives the file the link names). Gives `path`
// itself when the links go round or run deeper than the system allows.
std::string outputTarget(const std::string& path);
