#pragma once

#include <QTreeWidget>

// The explorer's tree. A right click selects the item under the pointer before the
// context menu opens; a menu opened from the keyboard acts on the current item.
class CViewTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CViewTree(QWidget* parent = nullptr);

signals:
    void contextMenuWanted(const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
