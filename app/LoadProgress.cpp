#include "LoadProgress.h"

#include "LoadObserver.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace {

// Often enough to repaint the dialog and see Cancel, rarely enough not to slow the run.
constexpr int EventsEveryMs = 100;
int showAfter = 500;

QString tr(const char* text)
{
    return QCoreApplication::translate("LoadProgress", text);
}

}

void LoadProgress::setShowAfterMs(int ms)
{
    showAfter = ms;
}

int LoadProgress::showAfterMs()
{
    return showAfter;
}

LoadProgress::LoadProgress(QWidget* parent, QString title, bool cancellable)
    : parent_(parent), title_(std::move(title)), cancellable_(cancellable)
{
    started_.start();
}

LoadProgress::~LoadProgress() = default;

void LoadProgress::stageStarted(const QString& text)
{
    // A stage has no measure of its own: the bar shows it as busy.
    report(text, 0, 0);
}

void LoadProgress::showOnly(const QString& text)
{
    if (dialog_)
        dialog_->setCancelButton(nullptr);
    report(text, 0, 0, false);
}

void LoadProgress::periodSimulated(int32_t period, int32_t periodCount)
{
    const int32_t last = std::max<int32_t>(periodCount - 1, 1);
    const QString text = period >= periodCount - 1
        ? tr("Simulated period %1 of %2; scaling the results").arg(period).arg(periodCount - 1)
        : tr("Simulating period %1 of %2").arg(period).arg(periodCount - 1);
    report(text, std::clamp<int32_t>(period, 0, last), last, true, period);
}

void LoadProgress::report(const QString& text, int value, int maximum, bool cancellable, int32_t period)
{
    cancellable = cancellable && cancellable_;
    if (!dialog_) {
        if (started_.elapsed() < showAfter)
            return;
        dialog_ = std::make_unique<QProgressDialog>(parent_);
        dialog_->setWindowTitle(title_);
        if (cancellable)
            dialog_->setCancelButtonText(tr("Cancel"));
        else
            dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->show();
        sinceEvents_.invalidate();
    }
    dialog_->setMaximum(maximum);
    dialog_->setValue(value);
    dialog_->setLabelText(text);
    if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= EventsEveryMs) {
        // The dialog is modal, so of all input only its own Cancel gets through; the
        // shell's commands check that they are not busy besides.
        QCoreApplication::processEvents();
        sinceEvents_.start();
    }
    if (cancellable && dialog_->wasCanceled())
        throw RunCancelled(period);
}
