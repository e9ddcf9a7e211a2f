#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a file dialog is asked for: its title, name filters and the suffix added to a
// typed name that has none.
struct FileRequest {
    QString caption;
    QStringList filters;
    QString defaultSuffix;
};

// Choosing files for the document commands. An empty result means the user cancelled.
// Tests replace it so that no dialog waits for a click.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file must exist.
    virtual QString openFile(QWidget* parent, const FileRequest& request) = 0;
    virtual QString saveFile(QWidget* parent, const FileRequest& request) = 0;
};

class QtFileChooser : public FileChooser {
public:
    QString openFile(QWidget* parent, const FileRequest& request) override;
    QString saveFile(QWidget* parent, const FileRequest& request) override;
};
