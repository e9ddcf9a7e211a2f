#pragma once

// The CSV text of a run: a buffer that grows without first filling the room it gives,
// since every byte of it is written next, and that a later run takes over, room included.
// The buffer is aligned as the disk takes pieces written past the file cache, and the text
// may start a little into it (its lead), where it will fall in its block of the file: it
// can then go to the disk from here rather than through the file writer's own buffer.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

class RunText {
public:
    static constexpr std::size_t Alignment = 4096;

    // Room for `bytes` more after the end; write there, then end(p).
    char* room(std::size_t bytes)
    {
        if (capacity_ - size_ < bytes) {
            // Half as much again at least: a run whose text outgrows its estimate grows a few times only.
            const std::size_t grown = std::max(size_ + bytes, capacity_ + capacity_ / 2);
            Buffer data(new (std::align_val_t(Alignment)) char[grown]);
            if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
            data_ = std::move(data);
            capacity_ = grown;
        }
        return data_.get() + size_;
    }
    // The text now ends at `end`, within the room last given.
    void end(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

    void append(std::string_view text)
    {
        char* at = room(text.size());
        if (!text.empty()) std::memcpy(at, text.data(), text.size());
        size_ += text.size();
    }
    // Empties the text, which then starts `lead` bytes into the buffer; the room stays.
    void clear(std::size_t lead = 0)
    {
        size_ = 0;
        room(lead);
        size_ = lead_ = lead;
    }
    std::string_view view() const { return {data_.get() + lead_, size_ - lead_}; }
    std::size_t lead() const { return lead_; }
    char* buffer() { return data_.get(); }  // aligned; the text starts lead() into it

private:
    struct Free {
        void operator()(char* p) const { ::operator delete[](p, std::align_val_t(Alignment)); }
    };
    using Buffer = std::unique_ptr<char[], Free>;
    Buffer data_;
    std::size_t size_ = 0;
    std::size_t lead_ = 0;
    std::size_t capacity_ = 0;
};
