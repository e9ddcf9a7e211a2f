#pragma once

#include <QDialog>
#include <QList>

class QAction;

// "Customize...": which toolbars, panes and bars are shown, one check box per toggle.
class CustomizeDialog : public QDialog {
    Q_OBJECT
public:
    CustomizeDialog(const QList<QAction*>& toggles, QWidget* parent = nullptr);
};
