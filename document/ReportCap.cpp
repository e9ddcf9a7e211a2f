/*
 * Every report is counted, but only the first MaxUnresolvedReports reach the wrapped observer.
 * finish reports the surplus and resets the count.
 */
#include "ReportCap.h"

#include "ReaderLimits.h"

void ReportCap::linkNotFound(const std::string& text)
{
    if (observer_ != nullptr && ++reports_ <= ReaderLimits::MaxUnresolvedReports) {
        observer_->linkNotFound(text);
    }
}

void ReportCap::finish()
{
    const long long more = reports_ - ReaderLimits::MaxUnresolvedReports;
    if (more > 0) {
        observer_->linkNotFound("... and " + std::to_string(more) + " more not found");
    }
    reports_ = 0;
}
