#pragma once

#include "SeriesKey.h"

#include <array>

class TalvorEntityDataTimeSeries;

// Remembers where an entity's series of each key lives once a look-up has found or made
// it. Map nodes never move, so the address stays good until the series map is replaced;
// a copy or move of the owner therefore starts with nothing remembered, and the run
// set-up forgets everything before each run.
class SeriesCache {
public:
    SeriesCache() = default;
    SeriesCache(const SeriesCache&) {}
    SeriesCache(SeriesCache&&) noexcept {}
    SeriesCache& operator=(const SeriesCache&) { clear(); return *this; }
    SeriesCache& operator=(SeriesCache&&) noexcept { clear(); return *this; }
    ~SeriesCache() = default;

    TalvorEntityDataTimeSeries* find(SeriesKey key) const
    {
        return enabled_ ? slots_[static_cast<std::size_t>(key)] : nullptr;
    }
    void remember(SeriesKey key, TalvorEntityDataTimeSeries& series)
    {
        if (enabled_) slots_[static_cast<std::size_t>(key)] = &series;
    }
    void clear() { slots_.fill(nullptr); }

    // Off, every access goes through the plain find-or-create look-up by name; tests use
    // it to check that both give the same run.
    static void setEnabled(bool enabled) { enabled_ = enabled; }
    static bool enabled() { return enabled_; }

private:
    std::array<TalvorEntityDataTimeSeries*, SeriesKeyCount> slots_{};
    static inline bool enabled_ = true;
};
