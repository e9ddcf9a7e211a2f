#pragma once

// Internal: work run on a thread of its own, or, where no thread is to be had, when its
// result is asked.

#include <future>
#include <system_error>

template <class Work>
auto aside(Work work)
{
    try {
        return std::async(std::launch::async, work);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, work);
    }
}
