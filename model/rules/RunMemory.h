#pragma once

// Internal: one large block of zeroed memory that the kernel is asked to back with huge
// pages, which spares the run most of its page-table misses. Freed with its owner.

#include <cstddef>

class RunMemory {
public:
    RunMemory() = default;
    explicit RunMemory(std::size_t bytes);
    ~RunMemory();
    RunMemory(RunMemory&& other) noexcept;
    RunMemory& operator=(RunMemory&& other) noexcept;
    RunMemory(const RunMemory&) = delete;
    RunMemory& operator=(const RunMemory&) = delete;

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};
