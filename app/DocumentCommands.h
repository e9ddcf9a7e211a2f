#pragma once

#include <QObject>
#include <QString>

class CBrennicDoc;
class CFileView;
class FileChooser;
class MessageBoxes;
class QWidget;
class RecentFiles;

// The document's commands as the desktop shell runs them: the file dialogs, the message
// boxes that name every failure, the explorer kept in step with the registries, and the
// recent-file list.
class DocumentCommands : public QObject {
    Q_OBJECT
public:
    DocumentCommands(CBrennicDoc& document, QWidget& window, FileChooser& files, MessageBoxes& messages,
                     CFileView& explorer, RecentFiles& recent);

    void newDocument();
    void open();
    // Runs Open on a path without a dialog (recent files, the command line). A failure is
    // shown and leaves the previous model; returns whether the model was read.
    bool openPath(const QString& path);
    // Writes the reduced XML picture of the model.
    void save();
    // Writes the complete model file; it becomes the document's file.
    void saveModelAs();
    void exportCsv();
    void calculate();

    // The model file the window is showing; empty for a new document.
    const QString& currentPath() const { return currentPath_; }
    // True while a load or a run is under way; commands asked for meanwhile do nothing.
    bool busy() const { return busy_; }

signals:
    // The model, its file name or the recent-file list changed.
    void documentChanged();
    void statusMessage(const QString& text);

private:
    QString chooseSavePath(const QString& caption, const QString& filter, const QString& suffix);
    void reportFailure(const QString& text);

    CBrennicDoc& document_;
    QWidget& window_;
    FileChooser& files_;
    MessageBoxes& messages_;
    CFileView& explorer_;
    RecentFiles& recent_;
    QString currentPath_;
    bool busy_ = false;
};
