#include "KeyboardMenus.h"

#include <QKeyEvent>
#include <QMenu>

namespace KeyboardMenus {

bool asksForMenu(const QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Menu)
        return modifiers == Qt::NoModifier;
    return event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
}

void popup(QMenu& menu, const QPoint& globalPos)
{
    // The Menu key may come both as a key press and as a context-menu event.
    if (menu.isVisible())
        return;
    menu.popup(globalPos);
    for (QAction* entry : menu.actions()) {
        if (entry->isSeparator() || !entry->isVisible())
            continue;
        menu.setActiveAction(entry);
        if (menu.activeAction() == entry)
            break;
    }
}

}
