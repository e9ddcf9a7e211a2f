#include "RunMemory.h"

#include <algorithm>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <utility>

namespace {
constexpr std::size_t HugePage = std::size_t{2} << 20;
// A 100,000-entity model's rows take some 1.7 GB, whose clearing by the kernel as the
// periods first touch them cost about a sixth of its run; a small block is cleared sooner
// than a thread starts.
constexpr std::size_t FillAheadBytes = std::size_t{64} << 20;
}

RunMemory::RunMemory(std::size_t bytes, Pages pages)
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
    if (pages == Pages::Huge) madvise(p, bytes_, MADV_HUGEPAGE);
    data_ = p;
}

void RunMemory::fillAhead()
{
    if (filler_.joinable() || bytes_ < FillAheadBytes || std::thread::hardware_concurrency() < 2) return;
    // The kernel makes the pages, cleared, on the other processor while the run goes on on
    // this one: a page the run has written already is left as it is, and a kernel that
    // does not know the advice leaves them all to the run, as before.
    try {
        filler_ = std::thread([p = data_, n = bytes_] { madvise(p, n, MADV_POPULATE_WRITE); });
    } catch (const std::system_error&) {
    }
}

void RunMemory::populate(std::size_t from, std::size_t count)
{
    if (count == 0 || from >= bytes_) return;
    constexpr std::size_t page = 4096;
    const std::size_t begin = from / page * page;
    const std::size_t end = std::min(bytes_, from + count);
    madvise(static_cast<char*>(data_) + begin, end - begin, MADV_POPULATE_WRITE);
}

void RunMemory::release()
{
    if (filler_.joinable()) filler_.join();
    if (data_ != nullptr) munmap(data_, bytes_);
}

RunMemory::~RunMemory()
{
    release();
}

RunMemory::RunMemory(RunMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)),
      filler_(std::move(other.filler_))
{
}

RunMemory& RunMemory::operator=(RunMemory&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        filler_ = std::move(other.filler_);
    }
    return *this;
}
