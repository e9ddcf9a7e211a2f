#pragma once

#include "LoadObserver.h"
#include "LoadProgress.h"

#include <functional>

class MessageBoxes;
class QWidget;

// What a load tells the desktop user: a box per unresolved name, the explorer refilled
// when the model is accepted, and progress during a long first run.
class ShellLoadObserver : public LoadObserver {
public:
    ShellLoadObserver(QWidget* parent, MessageBoxes& messages, std::function<void()> onAccepted);

    void linkNotFound(const std::string& text) override;
    void modelAccepted() override;
    void stageStarted(LoadStage stage) override;
    void periodSimulated(int32_t period, int32_t periodCount) override;

    bool accepted() const { return accepted_; }

private:
    QWidget* parent_;
    MessageBoxes& messages_;
    std::function<void()> onAccepted_;
    LoadProgress progress_;
    bool accepted_ = false;
};
