#pragma once

class QKeyEvent;
class QMenu;
class QPoint;

// Context menus opened from the keyboard: by the Menu key or by Shift+F10.
namespace KeyboardMenus {

// Whether the key press asks for the context menu. The toolkit turns the Menu key into a
// context-menu event itself on some platforms only, and Shift+F10 on none.
bool asksForMenu(const QKeyEvent* event);

// Opens the menu at the point with its first entry that can be active made active, so
// the arrow keys and Enter work at once. A menu already open stays as it is.
void popup(QMenu& menu, const QPoint& globalPos);

}
