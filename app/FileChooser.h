#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a file dialog is asked for: its title, name filters, the suffix added to a typed
// name that has none, and the folder it starts in (empty: the dialog's own choice).
struct FileRequest {
    QString caption;
    QStringList filters;
    QString defaultSuffix;
    QString directory{};
    QString name{};  // a file name to start from, in directory
};

// Where and under what name to offer to save a file made from the model at modelPath:
// its folder, and its name with the suffix (and any addition before it) in place of its
// extension; nothing for a model never saved.
FileRequest saveRequestBeside(const QString& modelPath, FileRequest request, const QString& addition = {});

// The path a file is known by wherever the program started: a path as given on the
// command line is relative to where that was.
QString wholePath(const QString& path);

// The extension of a name filter's first pattern ("CSV (*.csv)" gives "csv"); fallback
// when it names none ("*.* (*)").
QString suffixOfFilter(const QString& filter, const QString& fallback);

// Choosing files for the document commands. An empty result means the user cancelled.
// Tests replace it so that no dialog waits for a click.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file must exist.
    virtual QString openFile(QWidget* parent, const FileRequest& request) = 0;
    virtual QString saveFile(QWidget* parent, const FileRequest& request) = 0;
};

// The toolkit's own dialog, never the platform's: only that one takes an icon provider,
// and this one names files by their extension alone, so the dialog never reads a file
// (a file under /proc may never answer).
class QtFileChooser : public FileChooser {
public:
    QString openFile(QWidget* parent, const FileRequest& request) override;
    QString saveFile(QWidget* parent, const FileRequest& request) override;
};
