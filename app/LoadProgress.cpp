#include "LoadProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace {

// Often enough to repaint the dialog, rarely enough not to slow the run.
constexpr int EventsEveryMs = 100;

}

LoadProgress::LoadProgress(QWidget* parent, QString title) : parent_(parent), title_(std::move(title))
{
    started_.start();
}

LoadProgress::~LoadProgress() = default;

void LoadProgress::periodSimulated(int32_t period, int32_t periodCount)
{
    if (!dialog_) {
        if (started_.elapsed() < ShowAfterMs)
            return;
        dialog_ = std::make_unique<QProgressDialog>(parent_);
        dialog_->setWindowTitle(title_);
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        sinceEvents_.invalidate();
    }
    const int32_t count = periodCount > 0 ? periodCount : 1;
    dialog_->setMaximum(count - 1);
    dialog_->setValue(std::clamp<int32_t>(period, 0, count - 1));
    dialog_->setLabelText(QCoreApplication::translate("LoadProgress", "Simulating period %1 of %2")
                              .arg(period)
                              .arg(periodCount - 1));
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= EventsEveryMs) {
        // Input stays queued: the document is mid-run and no command may start now.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceEvents_.start();
    }
}
