#include "ShellLoadObserver.h"

#include "MessageBoxes.h"
#include "ModelText.h"

#include <QCoreApplication>

ShellLoadObserver::ShellLoadObserver(QWidget* parent, MessageBoxes& messages, std::function<void()> onAccepted)
    : parent_(parent), messages_(messages), onAccepted_(std::move(onAccepted)),
      progress_(parent, QCoreApplication::translate("ShellLoadObserver", "Opening"))
{
}

void ShellLoadObserver::linkNotFound(const std::string& text)
{
    messages_.warn(parent_, QStringLiteral("Link Not found!"),
                   displayText(text));
}

void ShellLoadObserver::modelAccepted()
{
    accepted_ = true;
    if (onAccepted_)
        onAccepted_();
}

void ShellLoadObserver::periodSimulated(int32_t period, int32_t periodCount)
{
    progress_.periodSimulated(period, periodCount);
}
