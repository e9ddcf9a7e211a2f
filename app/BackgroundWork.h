#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class QWidget;

// What work on another thread reports to the dialog that waits for it, and the dialog's
// Cancel. Every member may be called from either thread.
class WorkProgress {
public:
    void setStage(const QString& text);
    void setCount(std::uint64_t done, std::uint64_t total);
    QString stage() const;
    std::uint64_t done() const { return done_; }
    std::uint64_t total() const { return total_; }
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    // For work that polls Cancel itself, such as runs stopping at the end of a period.
    const std::atomic<bool>& cancelFlag() const { return cancelled_; }

private:
    mutable std::mutex mutex_;
    QString stage_;
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    std::atomic<bool> cancelled_{false};
};

// Runs work on a thread of its own and returns what it returns (nothing, or why it
// failed; an exception it throws becomes its text) once it has ended. Meanwhile the
// window goes on painting and a progress dialog, modal to it, shows the stage and the
// count, after LoadProgress's delay; its Cancel asks the work to stop through progress.
std::optional<std::string> runInBackground(QWidget* parent, const QString& title, WorkProgress& progress,
                                           const std::function<std::optional<std::string>(WorkProgress&)>& work);
