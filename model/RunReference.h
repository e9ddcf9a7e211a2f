#pragma once

#include "SeriesCache.h"

// A pointer the run set-up finds once per run so the periods need not look it up by
// name. A copy of its owner starts unknown, so no copy uses another model's pointer;
// when unknown, or with remembered look-ups switched off, callers look up afresh.
template <typename T>
class RunReference {
public:
    RunReference() = default;
    RunReference(const RunReference&) {}
    RunReference& operator=(const RunReference&)
    {
        forget();
        return *this;
    }
    ~RunReference() = default;

    void set(T* target)
    {
        target_ = target;
        known_ = true;
    }
    void forget()
    {
        target_ = nullptr;
        known_ = false;
    }
    bool known() const { return known_ && SeriesCache::enabled(); }
    T* get() const { return target_; }

private:
    T* target_ = nullptr;
    bool known_ = false;
};
