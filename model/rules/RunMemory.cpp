#include "RunMemory.h"

#include <new>
#include <sys/mman.h>
#include <utility>

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
}

RunMemory::RunMemory(std::size_t bytes)
{
    if (bytes == 0) return;
    // Whole huge pages, so the block's end shares none with other memory.
    bytes_ = (bytes + HugePage - 1) / HugePage * HugePage;
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        bytes_ = 0;
        throw std::bad_alloc();
    }
    // Advice only: without transparent huge pages the block is plain pages.
    madvise(p, bytes_, MADV_HUGEPAGE);
    data_ = p;
}

RunMemory::~RunMemory()
{
    if (data_ != nullptr) munmap(data_, bytes_);
}

RunMemory::RunMemory(RunMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0))
{
}

RunMemory& RunMemory::operator=(RunMemory&& other) noexcept
{
    if (this != &other) {
        if (data_ != nullptr) munmap(data_, bytes_);
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}
