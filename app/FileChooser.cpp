#include "FileChooser.h"

#include <QFileDialog>

namespace {

QString runDialog(QWidget* parent, const FileRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.caption);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}

QString QtFileChooser::openFile(QWidget* parent, const FileRequest& request)
{
    return runDialog(parent, request, QFileDialog::AcceptOpen);
}

QString QtFileChooser::saveFile(QWidget* parent, const FileRequest& request)
{
    return runDialog(parent, request, QFileDialog::AcceptSave);
}
