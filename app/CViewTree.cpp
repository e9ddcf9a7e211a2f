/*
 * Turns both a right click and a keyboard request for a menu into one contextMenuWanted signal
 * with a global position, leaving the menu itself to whoever listens. A mouse request uses the
 * pointer's position; a keyboard request places the menu through keyboardMenuPos.
 */
#include "CViewTree.h"

#include "KeyboardMenus.h"

#include <QContextMenuEvent>
#include <QKeyEvent>

CViewTree::CViewTree(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void CViewTree::contextMenuEvent(QContextMenuEvent* event)
{
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    if (!fromKeyboard) {
        // A right click on empty space leaves the current item as it was.
        if (QTreeWidgetItem* item = itemAt(event->pos()))
            setCurrentItem(item);
    }
    setFocus(Qt::PopupFocusReason);
    emit contextMenuWanted(fromKeyboard ? keyboardMenuPos() : event->globalPos(), fromKeyboard);
    event->accept();
}

void CViewTree::keyPressEvent(QKeyEvent* event)
{
    // Keys that do not ask for a menu keep the tree's normal handling.
    if (!KeyboardMenus::asksForMenu(event)) {
        QTreeWidget::keyPressEvent(event);
        return;
    }
    setFocus(Qt::PopupFocusReason);
    emit contextMenuWanted(keyboardMenuPos(), true);
    event->accept();
}

QPoint CViewTree::keyboardMenuPos() const
{
    QRect at = currentItem() ? visualItemRect(currentItem()) : QRect();
    // With no current item, or one scrolled out of the viewport, the menu opens at the viewport's
    // top-left corner.
    if (!at.isValid() || !viewport()->rect().intersects(at))
        return viewport()->mapToGlobal(QPoint(0, 0));
    return viewport()->mapToGlobal(at.bottomLeft());
}
