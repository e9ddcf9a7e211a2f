#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

// Shows what a load or a run is doing once it has taken longer than about half a second,
// so the user can see that the program is working, and lets them cancel it: the next
// report after Cancel throws RunCancelled, which the document turns into leaving the
// model and results as they were.
class LoadProgress {
public:
    // Without cancel the dialog has no Cancel button: for work that must run to its end.
    LoadProgress(QWidget* parent, QString title, bool cancellable = true);
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // Work before the first period or after the last, named for the user.
    void stageStarted(const QString& text);
    // The same for work that can no longer be cancelled.
    void showOnly(const QString& text);
    // After the last period the run still scales its results, which the label says.
    void periodSimulated(int32_t period, int32_t periodCount);

    bool dialogShown() const { return dialog_ != nullptr; }

    // How long work goes on before the dialog shows; tests show it at once.
    static void setShowAfterMs(int ms);
    static int showAfterMs();

private:
    // Shows the dialog when due, updates it and lets it take the Cancel click.
    // period: the last period that ran, 0 before the run.
    void report(const QString& text, int value, int maximum, bool cancellable = true, int32_t period = 0);

    QWidget* parent_;
    QString title_;
    bool cancellable_;
    QElapsedTimer started_;
    QElapsedTimer sinceEvents_;
    std::unique_ptr<QProgressDialog> dialog_;
};
