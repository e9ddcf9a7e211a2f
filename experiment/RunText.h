#pragma once

// The CSV text of a run: a buffer that grows without first filling the room it gives,
// since every byte of it is written next, and that a later run takes over, room included.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

class RunText {
public:
    // Room for `bytes` more after the end; write there, then end(p).
    char* room(std::size_t bytes)
    {
        if (capacity_ - size_ < bytes) {
            // Half as much again at least: a run whose text outgrows its estimate grows a few times only.
            const std::size_t grown = std::max(size_ + bytes, capacity_ + capacity_ / 2);
            std::unique_ptr<char[]> data(new char[grown]);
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
    void clear() { size_ = 0; }  // the room stays
    std::string_view view() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
