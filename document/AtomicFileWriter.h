#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Replaces the file at a path so that readers see either the old file or the complete new
// one: what is written goes, in large pieces, to a temporary file in the same directory,
// which commit() flushes to disk and renames over the target. Without a successful commit
// the target stays as it was and the temporary file is removed.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends; false once anything has failed, the reason kept for commit().
    bool write(std::string_view content);
    // Returns nothing on success, else one line naming the file and the system's reason.
    std::optional<std::string> commit();

private:
    bool writeOut(std::string_view content);
    bool flush();
    void fail(const char* action, int error);

    std::string path_;
    std::vector<char> temporary_;
    int fd_ = -1;
    std::optional<std::string> failure_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    long long started_ = 0;  // bytes handed to the kernel for writing back so far
    long long written_ = 0;
};
