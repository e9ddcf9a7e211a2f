#pragma once

#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

// Shows which period is being simulated once a load or a run has taken longer than about
// half a second, so the user can see that the program is working and has not hung.
class LoadProgress {
public:
    static constexpr int ShowAfterMs = 500;

    LoadProgress(QWidget* parent, QString title);
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    void periodSimulated(int32_t period, int32_t periodCount);

    bool dialogShown() const { return dialog_ != nullptr; }

private:
    QWidget* parent_;
    QString title_;
    QElapsedTimer started_;
    QElapsedTimer sinceEvents_;
    std::unique_ptr<QProgressDialog> dialog_;
};
