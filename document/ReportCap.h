#pragma once

#include "LoadObserver.h"

#include <string>

// Passes the first ReaderLimits::MaxUnresolvedReports "not found" reports of a load on to
// `observer` and counts the rest, so that a file of a million broken links gives a
// readable list rather than a million message boxes; finish() then reports how many more
// there were, in one line. Stands in for the observer while names are resolved.
class ReportCap : public LoadObserver {
public:
    explicit ReportCap(LoadObserver* observer) : observer_(observer) {}

    void linkNotFound(const std::string& text) override;
    void finish();

private:
    LoadObserver* observer_;
    long long reports_ = 0;
};
