/*
 * Builds a dialog with one check box per given toggle action, each box starting at its action's
 * checked state and driving that action when clicked.
 */
#include "CustomizeDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QVBoxLayout>

CustomizeDialog::CustomizeDialog(const QList<QAction*>& toggles, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Customize"));
    auto* group = new QGroupBox(tr("Toolbars and docking windows"), this);
    auto* list = new QVBoxLayout(group);
    for (QAction* toggle : toggles) {
        auto* box = new QCheckBox(toggle->text(), group);
        box->setChecked(toggle->isChecked());
        connect(box, &QCheckBox::toggled, toggle, [toggle](bool on) {
            // Triggers only when the states differ, so a box that already matches its action does
            // nothing, and the change goes through the action's own triggered handling.
            if (toggle->isChecked() != on)
                toggle->trigger();
        });
        list->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The only button is Close, which reports rejected; it is mapped to accept so closing is not
    // treated as a cancel.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}
