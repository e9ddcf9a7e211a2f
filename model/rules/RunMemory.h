#pragma once

// Internal: one large block of zeroed memory, which the kernel is asked to back with huge
// pages where that pays, sparing the run most of its page-table misses. Freed with its owner.

#include <cstddef>
#include <thread>

class RunMemory {
public:
    // Huge pages pay where the block is used long or taken again soon after a block like it
    // was freed, as repeated runs do. On a virtual machine whose host takes back the
    // guest's free memory, a huge page never touched before can cost ten times as much as
    // the plain pages it replaces to make, so a block written only a few times over and
    // then freed, such as a ring of rows read as it goes, is better with plain ones.
    enum class Pages { Huge, Plain };
    RunMemory() = default;
    explicit RunMemory(std::size_t bytes, Pages pages = Pages::Huge);
    ~RunMemory();
    RunMemory(RunMemory&& other) noexcept;
    RunMemory& operator=(RunMemory&& other) noexcept;
    RunMemory(const RunMemory&) = delete;
    RunMemory& operator=(const RunMemory&) = delete;

    // On fresh memory that the periods are about to fill: has the kernel make its pages on
    // another thread meanwhile, rather than one at a time as the periods first touch them.
    void fillAhead();
    // The same for bytes from..from+count-1 only, now, on this thread.
    void populate(std::size_t from, std::size_t count);

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }

private:
    void release();

    void* data_ = nullptr;
    std::size_t bytes_ = 0;
    // Clears a large block's pages ahead of the run on the other processor.
    std::thread filler_;
};
