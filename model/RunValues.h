#pragma once

#include "SeriesKey.h"

#include <array>
#include <cstddef>

// Where an entity's series values lie while a run is going. The run pins each series
// that holds a value for every one of its periods, so a period reaches the value without
// the series' look-up or a bounds check; it unpins them when it ends, however it ends,
// before anything may resize them. A copy of the owner starts unpinned.
class RunValues {
public:
    RunValues() = default;
    RunValues(const RunValues&) {}
    RunValues& operator=(const RunValues&)
    {
        unpinAll();
        return *this;
    }
    ~RunValues() = default;

    double* find(SeriesKey key) const { return slots_[static_cast<std::size_t>(key)]; }
    void pin(SeriesKey key, double* values) { slots_[static_cast<std::size_t>(key)] = values; }
    void unpinAll() { slots_.fill(nullptr); }
    void prefetch() const
    {
        const char* from = reinterpret_cast<const char*>(slots_.data());
        for (std::size_t at = 0; at < sizeof slots_; at += 64) __builtin_prefetch(from + at);
    }

private:
    std::array<double*, SeriesKeyCount> slots_{};
};
