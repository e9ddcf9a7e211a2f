/*
 * Carries out the document's file, calculation and edit commands for the desktop window: each
 * command checks busy_, asks before unsaved edits would be lost, calls the document, and reports
 * the outcome through warnings, status messages and signals. Model edits are ModelEdit commands on
 * a QUndoStack; every change of its index rewrites the EditJournal with the values the edited
 * parts hold now, and a clean stack drops that journal. Loading replaces the explorer and clears
 * the stack through the load observer's callback, and a successful load then offers any edits an
 * ended window left for that model.
 */
#include "DocumentCommands.h"

#include "CBrennicDoc.h"
#include "CFileView.h"
#include "FileChooser.h"
#include "LoadProgress.h"
#include "MessageBoxes.h"
#include "ModelAddress.h"
#include "ModelAttributes.h"
#include "ModelEdit.h"
#include "ModelText.h"
#include "RecentFiles.h"
#include "RootElement.h"
#include "ShellLoadObserver.h"
#include "StartValueReading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUndoStack>

#include <exception>
#include <set>

namespace {

// Paths reach the document in the file system's own encoding, so names beyond ASCII
// still name the file the user chose.
std::string narrow(const QString& path)
{
    // Separators are made native before encoding, so the text matches the path as the document
    // will report it.
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

// Whether the file holds a model: its root element is Settings.
bool holdsModel(const QString& path)
{
    return rootElementOf(path) == QLatin1String("Settings");
}

// The document's messages name the file first; the box names it already.
QString reasonFor(const QString& path, const std::string& message)
{
    const std::string prefix = narrow(path) + ": ";
    return displayText(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message);
}

// Sets the referenced flag for its lifetime and clears it when destroyed, so busy_ goes back to
// false even when an exception or early return leaves the scope; it is not copyable, so only one
// object clears the flag.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& flag_;
};

}

DocumentCommands::DocumentCommands(CBrennicDoc& document, QWidget& window, FileChooser& files,
                                   MessageBoxes& messages, CFileView& explorer, RecentFiles& recent)
    : document_(document), window_(window), files_(files), messages_(messages), explorer_(explorer), recent_(recent),
      undoStack_(new QUndoStack(this))
{
    // Every push, undo, redo or clear moves the index, so the journal on disk follows each step.
    connect(undoStack_, &QUndoStack::indexChanged, this, &DocumentCommands::keepEdits);
    // Save Model As makes the stack clean without moving it; any other change moves it.
    connect(undoStack_, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (clean)
            journal_.drop();
    });
}

void DocumentCommands::keepEdits()
{
    // No journal is written for a clean stack, nor for a new document, which has no path to name
    // the journal by.
    if (!hasUnsavedEdits() || currentPath_.isEmpty()) {
        journal_.drop();
        return;
    }
    // Each part any edit on the stack touched, as it is now: applied to the model file
    // in order, they make the model the window holds.
    std::vector<StartValue> values;
    // Addresses already written, so a part touched by several edits appears once, at the place of
    // its first edit on the stack.
    std::set<std::string> kept;
    // Walks every command on the stack, undone ones too; since each value is read from the
    // document as it is now, an undone edit's parts are written at their current values.
    for (int k = 0; k < undoStack_->count(); ++k) {
        const auto* edit = dynamic_cast<const ModelEdit*>(undoStack_->command(k));
        if (edit == nullptr)
            continue;
        for (const auto* side : {&edit->before(), &edit->after()})
            for (const StartValue& touched : *side)
                if (const auto now = startValuesBefore(document_, touched))
                    for (const StartValue& value : *now)
                        if (kept.insert(formatAddress(value)).second)
                            values.push_back(value);
    }
    // A failure only goes to the status bar; the edits stay in the window and the next index
    // change tries again.
    if (const auto error = journal_.keep(currentPath_, values))
        emit statusMessage(tr("The unsaved edits could not be kept against a crash: %1").arg(*error));
}

void DocumentCommands::offerEditsLeftBehind()
{
    // Nothing is returned when there is no journal for this model or when a running window still
    // holds its lock.
    const auto left = journal_.takeOver(currentPath_);
    if (!left)
        return;
    QStringList names;
    for (const StartValue& value : left->values)
        names << displayText(formatAddress(value));
    // At most six addresses are named: with eight left behind, the first six are listed followed
    // by ", ...".
    QString text = tr("Brennic ended before these edits of the model were saved: %1. Restore them?")
                       .arg(names.size() > 6 ? names.mid(0, 6).join(QStringLiteral(", ")) + QStringLiteral(", ...")
                                             : names.join(QStringLiteral(", ")));
    if (left->modelChanged)
        text += QLatin1Char('\n') + tr("The model file has changed since; restoring sets these values as they were.");
    if (!left->unreadable.isEmpty())
        text += QLatin1Char('\n') + tr("Lines of the kept edits that could not be read are left out: %1")
                                         .arg(left->unreadable.mid(0, 3).join(QStringLiteral("; ")));
    // Restoring loses nothing (Undo takes it back), so it is also what Escape does.
    const int answer =
        messages_.ask(&window_, {tr("Brennic"), text, {tr("Restore Edits"), tr("Discard Edits")}, 0, 0});
    // Discard Edits deletes the journal file; every other answer, Escape included, restores.
    if (answer == 1) {
        journal_.drop();
        return;
    }
    restoreEdits(left->values);
}

// Applies each kept value on its own, collecting refusals, then runs once and pushes all values
// that took effect as one undoable edit.
void DocumentCommands::restoreEdits(const std::vector<StartValue>& values)
{
    std::vector<StartValue> before, applied;
    QStringList refused;
    for (const StartValue& value : values) {
        const QString name = displayText(formatAddress(value));
        const auto was = startValuesBefore(document_, value);
        if (!was) {
            refused << tr("%1 names no part of the model.").arg(name);
            continue;
        }
        if (const auto why = applyStartValue(document_, value)) {
            refused << tr("%1: %2").arg(name, displayText(*why));
            continue;
        }
        // Undone last first, each part back to what it held before its own value.
        before.insert(before.begin(), was->begin(), was->end());
        applied.push_back(value);
    }
    if (!refused.isEmpty())
        reportFailure(tr("Some unsaved values could not be restored:\n%1").arg(refused.join(QLatin1Char('\n'))));
    // Nothing could be applied, so the journal offered nothing usable and is removed.
    if (applied.empty()) {
        journal_.drop();
        return;
    }
    // The run cannot be cancelled here; if it fails, the values from before are put back in
    // before's order.
    if (rerun(tr("Restoring the edits"), false) != RunEnd::Completed) {
        for (const StartValue& value : before)
            applyStartValue(document_, value);
        // Kept on disk, to be offered again.
        journal_.release();
        emit modelEdited();
        return;
    }
    // Pushing moves the stack's index, so keepEdits rewrites the journal just taken over with the
    // restored values.
    undoStack_->push(new ModelEdit(*this, before, applied, tr("Restore Unsaved Edits")));
    emit modelEdited();
    emit documentChanged();
}

void DocumentCommands::reportFailure(const QString& text)
{
    messages_.warn(&window_, tr("Brennic"), text);
}

bool DocumentCommands::hasUnsavedEdits() const
{
    return !undoStack_->isClean();
}

bool DocumentCommands::maySetAside()
{
    if (!hasUnsavedEdits())
        return true;
    // Buttons are Save Model As (0), Discard Edits (1) and Cancel (2); Save Model As is the
    // default and Escape means Cancel.
    const int answer = messages_.ask(
        &window_, {tr("Brennic"),
                   tr("The model has edits that are not saved. They are kept only by Save Model As..., as Save "
                      "writes a picture of the model that cannot be opened again."),
                   {tr("Save Model As..."), tr("Discard Edits"), tr("Cancel")}, 0, 2});
    // The command may go on only when the model file was actually written.
    if (answer == 0)
        return saveModelAs();
    if (answer != 1)
        return false;
    // Discarding removes the kept edits from disk as well.
    journal_.drop();
    return true;
}

void DocumentCommands::setCurrentPath(const QString& path)
{
    // currentPath_ and the recent list get the cleaned path, while the document keeps the path as
    // given, in the file system's encoding.
    currentPath_ = QDir::cleanPath(path);
    document_.PathName = narrow(path);
    recent_.add(currentPath_);
}

void DocumentCommands::newDocument()
{
    if (busy_ || !maySetAside())
        return;
    // The explorer and every pane let go of the old entities before the document replaces them;
    // clearing the stack makes it clean, which drops any journal through the cleanChanged handler.
    explorer_.clear();
    emit modelReplaced();
    undoStack_->clear();
    document_.onNewDocument();
    document_.PathName.clear();
    currentPath_.clear();
    emit documentChanged();
}

void DocumentCommands::open()
{
    if (busy_ || !maySetAside())
        return;
    // The dialog starts in the current model's folder; an empty result means the user cancelled.
    const QString path = files_.openFile(&window_, {tr("Open"), {tr("Xml (*.xml)"), tr("*.* (*)")},
                                                    QStringLiteral("xml"), QFileInfo(currentPath_).path()});
    if (!path.isEmpty())
        load(path);
}

bool DocumentCommands::openPath(const QString& path)
{
    if (busy_ || !maySetAside())
        return false;
    return load(path);
}

bool DocumentCommands::load(const QString& path)
{
    // busy_ stays set only inside the inner block, so the message boxes after it are shown with
    // commands enabled again.
    CBrennicDoc::OpenOutcome outcome;
    bool accepted = false;
    {
        BusyScope busy(busy_);
        // The registries change hands only once the new model has run; the explorer and
        // every pane let go of the old entities then, and take up the new ones.
        ShellLoadObserver observer(&window_, messages_, [this] {
            emit modelReplaced();
            undoStack_->clear();
            explorer_.fillEntityTree(document_);
        });
        try {
            // An exception is turned into a failed outcome whose message is the document's load
            // error text followed by the exception's text.
            outcome = document_.open(narrow(path), &observer);
        } catch (const std::exception& error) {
            outcome = {false, std::string(CBrennicDoc::LoadErrorText) + "\n" + error.what()};
        }
        // Read while the observer still exists; it tells whether the new model was taken up, which
        // can be so even when the outcome failed.
        accepted = observer.accepted();
    }
    // A cancelled open leaves the path, the recent list and the model untouched.
    if (outcome.cancelled) {
        emit statusMessage(tr("Open cancelled; the model is as it was."));
        return false;
    }
    // When the file was taken up, it becomes the current path even on failure, so the window names
    // the model it now shows.
    if (accepted)
        setCurrentPath(path);
    if (!outcome.ok) {
        // A file that was not taken up at all is dropped from the recent list.
        if (!accepted)
            recent_.remove(path);
        const QString reason = outcome.message.empty() ? tr("The file could not be read.") : reasonFor(path, outcome.message);
        reportFailure(tr("Could not open %1.\n%2").arg(QDir::toNativeSeparators(path), reason));
        emit documentChanged();
        return false;
    }
    emit documentChanged();
    // Left-behind edits are offered only after a successful open, for the path just set.
    offerEditsLeftBehind();
    return true;
}

QString DocumentCommands::chooseSavePath(const QString& caption, const QString& filter, const QString& suffix,
                                         bool nameAfterModel)
{
    // While busy, the empty path reads to callers as a cancelled dialog.
    if (busy_)
        return {};
    FileRequest request{caption, {filter}, suffix, QFileInfo(currentPath_).path()};
    if (nameAfterModel)
        request = saveRequestBeside(currentPath_, request);
    return files_.saveFile(&window_, request);
}

void DocumentCommands::save()
{
    // No name offered: the model's own would lead to writing a picture over the model.
    const QString path = chooseSavePath(tr("Save As"), tr("XML (*.xml)"), QStringLiteral("xml"), false);
    if (path.isEmpty())
        return;
    // Buttons are Save Model As (0), Save Anyway (1) and Cancel (2), with Cancel as both default
    // and Escape; choosing Save Model As writes the full model and then returns without writing
    // the picture.
    if (holdsModel(path)) {
        const int answer = messages_.ask(
            &window_, {tr("Brennic"),
                       tr("%1 is a model file. Save writes a picture of the model over it, which cannot be opened "
                          "again: the model in the file would be lost.\nSave Model As... writes the complete model.")
                           .arg(QDir::toNativeSeparators(path)),
                       {tr("Save Model As..."), tr("Save Anyway"), tr("Cancel")}, 2, 2});
        if (answer == 0)
            saveModelAs();
        if (answer != 1)
            return;
    }
    if (const auto error = document_.save(narrow(path))) {
        reportFailure(tr("Could not save %1.\n%2").arg(QDir::toNativeSeparators(path), reasonFor(path, *error)));
        return;
    }
    // The picture becomes the current path, but the stack is not marked clean, so the edits still
    // count as unsaved.
    setCurrentPath(path);
    emit statusMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
    emit documentChanged();
}

bool DocumentCommands::saveModelAs()
{
    const QString path = chooseSavePath(tr("Save Model As"), tr("XML (*.xml)"), QStringLiteral("xml"), true);
    if (path.isEmpty())
        return false;
    if (const auto error = document_.saveModel(narrow(path))) {
        reportFailure(tr("Could not save %1.\n%2").arg(QDir::toNativeSeparators(path), reasonFor(path, *error)));
        return false;
    }
    setCurrentPath(path);
    // Marking the stack clean drops the journal through the cleanChanged handler.
    undoStack_->setClean();
    emit statusMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)));
    emit documentChanged();
    return true;
}

void DocumentCommands::exportCsv(CsvDigits digits)
{
    const bool every = digits == CsvDigits::All;
    const QString path = chooseSavePath(every ? tr("Export CSV with Every Digit") : tr("Export CSV"),
                                        tr("CSV (*.csv)"), QStringLiteral("csv"), true);
    if (path.isEmpty())
        return;
    if (const auto error = document_.exportCsv(narrow(path), digits))
        reportFailure(tr("Could not export %1.\n%2").arg(QDir::toNativeSeparators(path), reasonFor(path, *error)));
    else if (every)
        emit statusMessage(tr("Exported %1 with every digit").arg(QDir::toNativeSeparators(path)));
    else
        emit statusMessage(tr("Exported %1").arg(QDir::toNativeSeparators(path)));
}

void DocumentCommands::calculate()
{
    if (busy_)
        return;
    // Failures were already shown by rerun, so only a cancel needs a status message;
    // documentChanged is sent however the run ended.
    if (rerun(tr("Calculating")) == RunEnd::Cancelled)
        emit statusMessage(tr("Calculate cancelled; the results are as they were."));
    emit documentChanged();
}

DocumentCommands::RunEnd DocumentCommands::rerun(const QString& title, bool cancellable)
{
    BusyScope busy(busy_);
    LoadProgress progress(&window_, title, cancellable);
    // The callback captures the local dialog by reference, so it is removed before returning.
    document_.progress = [&progress](int32_t period, int32_t count) { progress.periodSimulated(period, count); };
    RunEnd end = RunEnd::Failed;
    try {
        // calculate() returning false means the user cancelled; an exception means Failed, and the
        // message names it.
        end = document_.calculate() ? RunEnd::Completed : RunEnd::Cancelled;
    } catch (const std::exception& error) {
        reportFailure(tr("The simulation stopped; the results are as they were.\n%1")
                          .arg(QString::fromLocal8Bit(error.what())));
    }
    document_.progress = nullptr;
    return end;
}

std::optional<QString> DocumentCommands::edit(const StartValue& change)
{
    if (busy_)
        return tr("The model is busy.");
    // The values the touched parts hold now, kept so the edit can be undone or taken back.
    const auto before = startValuesBefore(document_, change);
    if (!before)
        return tr("%1 names no part of the model.").arg(displayText(formatAddress(change)));
    if (const auto refused = applyStartValue(document_, change))
        return displayText(*refused);
    const RunEnd end = rerun(tr("Applying the edit"));
    // A cancelled or failed run puts the old values back, so the model matches the results left
    // from before.
    if (end != RunEnd::Completed) {
        for (const StartValue& value : *before)
            applyStartValue(document_, value);
        emit modelEdited();
        return end == RunEnd::Cancelled ? tr("The edit was cancelled; the model is as it was.")
                                        : tr("The edit was taken back, as the simulation stopped.");
    }
    // The undo entry carries the old values and the one new value; pushing it moves the index, so
    // keepEdits rewrites the journal.
    undoStack_->push(new ModelEdit(*this, *before, {change},
                                   tr("Set %1 to %2").arg(displayText(formatAddress(change)),
                                                          editableNumber(change.value))));
    emit modelEdited();
    emit documentChanged();
    return std::nullopt;
}

void DocumentCommands::applyAndRun(const std::vector<StartValue>& values)
{
    for (const StartValue& value : values) {
        // Values after the first refused one are not applied, but the run still happens for those
        // already set.
        if (const auto refused = applyStartValue(document_, value)) {
            reportFailure(tr("%1 could not be set.\n%2").arg(displayText(formatAddress(value)), displayText(*refused)));
            break;
        }
    }
    rerun(tr("Applying the edit"), false);
    emit modelEdited();
    emit documentChanged();
}
