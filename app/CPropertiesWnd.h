#pragma once

#include <QDockWidget>

class QLabel;
class QTreeWidget;

// The "Properties" pane: an empty two-column grid with a description area. It keeps the
// right-hand docking area of the frame; nothing of the model is shown in it.
class CPropertiesWnd : public QDockWidget {
    Q_OBJECT
public:
    explicit CPropertiesWnd(QWidget* parent = nullptr);

    QTreeWidget* grid() const { return grid_; }
    QLabel* description() const { return description_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // The grid follows the menu font, as the system's settings give it.
    void setGridFont();

    QTreeWidget* grid_ = nullptr;
    QLabel* description_ = nullptr;
};
