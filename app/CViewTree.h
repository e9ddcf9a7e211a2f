#pragma once

#include <QTreeWidget>

// The explorer's tree. A right click selects the item under the pointer before the
// context menu opens; a menu opened from the keyboard acts on the current item.
class CViewTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CViewTree(QWidget* parent = nullptr);

signals:
    // fromKeyboard: the menu opens with its first entry active.
    void contextMenuWanted(const QPoint& globalPos, bool fromKeyboard);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Below the current item, where the keyboard user looks, else the tree's corner.
    QPoint keyboardMenuPos() const;
};
