#pragma once

#include "EditJournal.h"
#include "NumberFormat.h"
#include "RunOverrides.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class CBrennicDoc;
class CFileView;
class FileChooser;
class MessageBoxes;
class QUndoStack;
class QWidget;
class RecentFiles;

// The document's commands as the desktop shell runs them: the file dialogs, the message
// boxes that name every failure, the explorer kept in step with the registries, the
// recent-file list, and the undo stack of the model's edits.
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
    // Writes the reduced XML picture of the model, after a warning when the file it would
    // replace is a model file.
    void save();
    // Writes the complete model file; it becomes the document's file and its edits are
    // saved. Returns whether it was written.
    bool saveModelAs();
    // Writes every series and flow as the command line's --csv does, in six significant
    // digits or, with CsvDigits::All, in every digit a number holds (as --all-digits).
    void exportCsv(CsvDigits digits = CsvDigits::Six);
    // Runs the simulation again; a cancelled run keeps the results from before.
    void calculate();

    enum class RunEnd { Completed, Cancelled, Failed };
    // Runs the simulation with the progress dialog. Unless it completes, the results from
    // before stay; a failure is shown.
    RunEnd rerun(const QString& title, bool cancellable = true);

    // Sets one number of the model as the model file would give it, through the same
    // address and function as --set, and runs again: an edit on the undo stack. Returns
    // why not (refused, or the run cancelled), the model and results then as they were.
    std::optional<QString> edit(const StartValue& change);
    // Applies the starting values in order and runs again, without cancel: what Undo and
    // Redo do. Stops at the first value refused, which is shown.
    void applyAndRun(const std::vector<StartValue>& values);

    // Asks to save unsaved edits before they would be lost; false when the user
    // cancels, and so the command that asked must not go on.
    bool maySetAside();
    bool hasUnsavedEdits() const;

    // The model file the window is showing; empty for a new document.
    const QString& currentPath() const { return currentPath_; }
    // True while a load or a run is under way; commands asked for meanwhile do nothing.
    bool busy() const { return busy_; }
    QUndoStack& undoStack() const { return *undoStack_; }

signals:
    // The model, its file name or the recent-file list changed.
    void documentChanged();
    // An edit, its undo or redo has changed the model's numbers and run again.
    void modelEdited();
    // The model now holds other entities: what points into the registries must let go.
    void modelReplaced();
    void statusMessage(const QString& text);

private:
    bool load(const QString& path);
    // Writes the unsaved edits' values beside the model, or drops them once saved or gone.
    void keepEdits();
    // Offers the edits a window left unsaved when it ended, for the model just opened.
    void offerEditsLeftBehind();
    void restoreEdits(const std::vector<StartValue>& values);
    // nameAfterModel: offer the model's own name with the suffix.
    QString chooseSavePath(const QString& caption, const QString& filter, const QString& suffix, bool nameAfterModel);
    void setCurrentPath(const QString& path);
    void reportFailure(const QString& text);

    CBrennicDoc& document_;
    QWidget& window_;
    FileChooser& files_;
    MessageBoxes& messages_;
    CFileView& explorer_;
    RecentFiles& recent_;
    QUndoStack* undoStack_;
    EditJournal journal_;
    QString currentPath_;
    bool busy_ = false;
};
