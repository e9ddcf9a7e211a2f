/*
 * Builds the modal About box: the application icon beside the version and revision text, above an
 * OK button that accepts the dialog.
 */
#include "CAboutDlg.h"

#include "Artwork.h"
#include "Version.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Brennic"));

    auto* icon = new QLabel(this);
    icon->setPixmap(Artwork::application().pixmap(32, 32));
    auto* text = new QLabel(tr("Brennic, Version %1\nRevision %2\nA simulator of a small economy.")
                                .arg(QString::fromStdString(brennicVersion()),
                                     QString::fromStdString(brennicRevision())),
                            this);
    text->setObjectName(QStringLiteral("aboutText"));
    // The text is selectable so the version and revision can be copied.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The box is fixed at the layout's size hint, so it cannot be resized.
    setFixedSize(sizeHint());
}
