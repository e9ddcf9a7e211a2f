/*
 * Answers the modifier queries by asking Qt for the keyboard state at the moment of the call, not
 * the state of the last event.
 */
#include "QtKeyState.h"

#include <QGuiApplication>

bool QtKeyState::ctrlDown() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool QtKeyState::altDown() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}
