/*
 * Turns a load's events into what the desktop shows: an unresolved link becomes a warning box over
 * the parent widget, acceptance sets the flag read by accepted() and then calls the given
 * callback, and stage starts and simulated periods go to the progress display opened with an
 * "Opening" title.
 */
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
    // Set before the callback runs, so accepted() already reads true inside it.
    accepted_ = true;
    if (onAccepted_)
        onAccepted_();
}

void ShellLoadObserver::periodSimulated(int32_t period, int32_t periodCount)
{
    progress_.periodSimulated(period, periodCount);
}

void ShellLoadObserver::stageStarted(LoadStage stage)
{
    const char* text = "";
    // The texts are only marked here and translated below under the same context, which must match
    // for a translation to be found.
    switch (stage) {
    case LoadStage::Reading: text = QT_TRANSLATE_NOOP("ShellLoadObserver", "Reading the file"); break;
    case LoadStage::SettingUp: text = QT_TRANSLATE_NOOP("ShellLoadObserver", "Setting up the run"); break;
    case LoadStage::Listing: text = QT_TRANSLATE_NOOP("ShellLoadObserver", "Listing the entities"); break;
    }
    // Listing comes once the new model is in place, when there is no going back.
    if (stage == LoadStage::Listing)
        progress_.showOnly(QCoreApplication::translate("ShellLoadObserver", text));
    else
        progress_.stageStarted(QCoreApplication::translate("ShellLoadObserver", text));
}
