/*
 * Runs the toolkit's own file dialog for opening and saving, with an icon provider that judges
 * files by name alone. It also supplies the path helpers: taking a suffix from a name filter,
 * making an absolute clean path, and proposing a save name beside the model.
 */
#include "FileChooser.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStyle>

namespace {

// Icons and type names from the name alone. The toolkit's provider matches a file's
// content against the MIME magic, on the interface thread, whenever a name is shown or
// typed.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        QStyle* style = QApplication::style();
        switch (type) {
        case Folder: return style->standardIcon(QStyle::SP_DirIcon);
        case Drive: return style->standardIcon(QStyle::SP_DriveHDIcon);
        case Computer: return style->standardIcon(QStyle::SP_ComputerIcon);
        case Network: return style->standardIcon(QStyle::SP_DriveNetIcon);
        case Trashcan: return style->standardIcon(QStyle::SP_TrashIcon);
        default: return style->standardIcon(QStyle::SP_FileIcon);
        }
    }

    QIcon icon(const QFileInfo& info) const override
    {
        // A symbolic link gets the file icon even when it points to a folder, so the target is
        // never examined.
        if (info.isSymLink() || !info.isDir())
            return icon(File);
        return icon(Folder);
    }

    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QApplication::translate("FileChooser", "Folder");
        // MatchExtension looks only at the name, so the file's content is never opened.
        const QMimeType mime = mimes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
        // Falls back to the MIME name, such as "text/csv", when there is no readable comment.
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeDatabase mimes_;
};

}

QString suffixOfFilter(const QString& filter, const QString& fallback)
{
    // The first "*.ext" wins: "CSV (*.csv *.txt)" gives "csv", while "*.* (*)" has no letters
    // after "*." and gives fallback.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.([A-Za-z0-9_]+)")).match(filter);
    return match.hasMatch() ? match.captured(1) : fallback;
}

namespace {

QString runDialog(QWidget* parent, const FileRequest& request, QFileDialog::AcceptMode mode)
{
    // The provider is declared before the dialog, so it is destroyed after it and outlives every
    // use the dialog makes of it.
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, request.caption);
    // The platform dialog would ignore the icon provider.
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
    // A folder that no longer exists is skipped, and the dialog starts where it would by itself.
    if (!request.directory.isEmpty() && QFileInfo(request.directory).isDir())
        dialog.setDirectory(request.directory);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.name.isEmpty())
        dialog.selectFile(request.name);
    // A name typed without an extension takes that of the type chosen, which decides
    // what is written ("results" under "SQLite database (*.sqlite ...)" is results.sqlite).
    if (!request.defaultSuffix.isEmpty()) {
        // The lambda captures dialog and request by reference, and the signal can fire only inside
        // exec, while both still live.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request](const QString& filter) {
            dialog.setDefaultSuffix(suffixOfFilter(filter, request.defaultSuffix));
        });
    }
    // Cancel, or an accept with nothing selected, yields an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}

QString wholePath(const QString& path)
{
    // The path becomes absolute against the current directory, with "." and ".." removed:
    // "x/../m.model" becomes "<cwd>/m.model".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

FileRequest saveRequestBeside(const QString& modelPath, FileRequest request, const QString& addition)
{
    if (modelPath.isEmpty())
        return request;
    const QFileInfo model(modelPath);
    request.directory = model.path();
    // completeBaseName drops only the last extension: "/d/run.v2.model" with addition "-out" and
    // suffix "csv" becomes "run.v2-out.csv" in "/d".
    request.name = model.completeBaseName() + addition + QLatin1Char('.') + request.defaultSuffix;
    return request;
}

QString QtFileChooser::openFile(QWidget* parent, const FileRequest& request)
{
    return runDialog(parent, request, QFileDialog::AcceptOpen);
}

QString QtFileChooser::saveFile(QWidget* parent, const FileRequest& request)
{
    return runDialog(parent, request, QFileDialog::AcceptSave);
}
