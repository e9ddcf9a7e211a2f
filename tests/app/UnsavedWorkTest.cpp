/*
 * Tests how the main frame guards unsaved work. It covers the save command refusing to overwrite
 * model files, the questions on close, new and open when edits exist, and the journal of edits
 * kept on disk. That journal is offered for restore after a window dies, and it is kept from other
 * windows of the same model. It also covers cancelling a long open or calculation. Each test
 * drives a Shell by command id with queued file and question answers, then checks files, recorded
 * questions, titles and the document's CSV. cleanup resets the progress delay to 500 ms after
 * tests that set it to zero.
 */
#include "CFileView.h"
#include "CViewTree.h"
#include "CsvExport.h"
#include "DocumentCommands.h"
#include "EditJournal.h"
#include "LoadProgress.h"
#include "ModelAddress.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies a model into the directory, so that it may be overwritten.
QString copyModel(const QTemporaryDir& dir, const char* name)
{
    const QString copy = dir.filePath(QString::fromLatin1(name));
    QFile::copy(example(name), copy);
    return copy;
}

// Presses Cancel in the progress dialog as soon as it shows.
class ProgressCanceller : public QObject {
public:
    // A zero-interval timer fires on each pass of the event loop. The first pass that finds a
    // visible progress dialog cancels it and stops polling. This only works while the code under
    // test keeps the event loop running.
    ProgressCanceller()
    {
        poll_.setInterval(0);
        connect(&poll_, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible()) {
                    dialog->cancel();
                    poll_.stop();
                }
            }
        });
        poll_.start();
    }

private:
    QTimer poll_;
};

// An edit the way the panes make them: a named command on the shell's stack.
void editSomething(Shell& shell)
{
    // The command changes no model data, but pushing it leaves the undo stack unclean. The frame
    // shows that as an asterisk in the title and as the Undo text.
    shell.frame->commands().undoStack().push(new QUndoCommand(QStringLiteral("Set TaxRate")));
}

StartValue assignment(const char* text)
{
    // std::get throws std::bad_variant_access when the text does not parse as a StartValue.
    return std::get<StartValue>(parseAssignment(text));
}

// The lock files of the unsaved edits kept on disk.
QStringList editLocks()
{
    QStringList locks;
    for (const QString& name : QDir(EditJournal::folder()).entryList({QStringLiteral("*.lock")}, QDir::Files))
        locks << QDir(EditJournal::folder()).filePath(name);
    return locks;
}

// A process id no process has any more.
qint64 deadProcessId()
{
    // Runs a short process to its end and reuses its id; 999999 is used when no id was given.
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForFinished(-1);
    return process.processId() > 0 ? process.processId() : 999999;
}

}

class UnsavedWorkTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }
    void cleanup() { LoadProgress::setShowAfterMs(500); }

    void saveOverAModelFileWarnsAndKeepsItUnlessSaveAnywayIsChosen()
    {
        QTemporaryDir dir;
        const QString open = copyModel(dir, "worked.xml");
        const QString other = copyModel(dir, "archipelago.xml");
        const QByteArray original = contents(other);
        Shell shell;
        shell.openThroughDialog(open);

        // The enum follows the order of the question's choices, so its values are the indices the
        // fake returns.
        enum { SaveModelAs, SaveAnyway, Cancel };
        shell.files.answers = {other};
        // Saving over another model file asks one question with Cancel as its default. With no
        // queued answer the fake returns the escape choice, and the file keeps its bytes.
        shell.trigger(57603);
        QCOMPARE(shell.messages.asked.size(), 1);
        const Question& question = shell.messages.asked[0];
        QCOMPARE(question.choices, (QStringList{"Save Model As...", "Save Anyway", "Cancel"}));
        QCOMPARE(question.defaultChoice, int(Cancel));
        QCOMPARE(contents(other), original);

        // Save Model As... writes the whole model where the user then says.
        const QString copy = dir.filePath("copy.xml");
        shell.messages.answers = {SaveModelAs};
        // Two file answers are queued. The first is the target that raises the question; the
        // second is where Save Model As writes, after which the window shows copy.xml.
        shell.files.answers = {other, copy};
        shell.trigger(57604);
        QCOMPARE(contents(other), original);
        QCOMPARE(shell.files.requests.last().caption, QStringLiteral("Save Model As"));
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("copy.xml - Brennic"));

        shell.messages.answers = {SaveAnyway};
        shell.files.answers = {other};
        // Save Anyway writes over the other model, which then begins with <Entity, and no message
        // is shown.
        shell.trigger(57603);
        QVERIFY(contents(other).startsWith("<Entity"));
        QCOMPARE(shell.messages.shown.size(), 0);

        // A model file that opens with a comment holding "--", which the model reader
        // takes, is still known as one.
        const QString commented = dir.filePath("commented.xml");
        const QByteArray model = "<!-- run: brennic-cli commented.xml --csv out.csv -->\n" + contents(open);
        {
            QFile file(commented);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(model);
        }
        shell.files.answers = {commented};
        shell.trigger(57603);
        // The question count goes from 3 to 4. The commented file raises one more question,
        // answered by escape because the queue is empty, so the file keeps its bytes.
        QCOMPARE(shell.messages.asked.size(), 4);
        QCOMPARE(contents(commented), model);

        // Over the model file that is open, even Save Anyway is refused, and said so.
        const QByteArray openModel = contents(copy);
        // This makes copy.xml the open model. Saving over it with Save Anyway queued still leaves
        // its bytes and shows one message.
        shell.openThroughDialog(copy);
        shell.messages.answers = {SaveAnyway};
        shell.files.answers = {copy};
        shell.trigger(57603);
        QCOMPARE(contents(copy), openModel);
        QCOMPARE(shell.messages.shown.size(), 1);
    }

    void saveOfAPictureAsksNothingRetitlesAndRemembersTheFile()
    {
        QTemporaryDir dir;
        Shell shell;
        shell.openThroughDialog(copyModel(dir, "worked.xml"));
        const QString picture = dir.filePath("picture.xml");
        // The second save finds the file the first one wrote and still asks nothing. A file
        // written this way is therefore not treated as a model to protect.
        for (int twice = 0; twice < 2; ++twice) {
            shell.files.answers = {picture};
            shell.trigger(57603);
        }
        QCOMPARE(shell.messages.asked.size(), 0);
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("picture.xml - Brennic"));
        QCOMPARE(shell.frame->recentFiles().paths().constFirst(), picture);
        // The dialogs start in the folder of the file the window shows.
        QCOMPARE(shell.files.requests.last().directory, dir.path());
    }

    void exitNewAndOpenAskOnlyWhenThereAreUnsavedEdits()
    {
        enum { SaveModelAs, Discard, Cancel };
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        // Without edits, close succeeds and asks nothing.
        QVERIFY(shell.frame->close());
        QCOMPARE(shell.messages.asked.size(), 0);

        Shell edited;
        edited.openThroughDialog(example("worked.xml"));
        editSomething(edited);
        QCOMPARE(edited.frame->windowTitle(), QStringLiteral("worked.xml* - Brennic"));
        QCOMPARE(edited.frame->action(57643)->text(), QStringLiteral("&Undo Set TaxRate"));
        // With an edit and no queued answer, the escape choice refuses the close.
        QVERIFY(!edited.frame->close());
        QCOMPARE(edited.messages.asked.size(), 1);
        QCOMPARE(edited.messages.asked[0].choices.constFirst(), QStringLiteral("Save Model As..."));

        // Cancel keeps everything: no dialog is shown and the model stays.
        edited.openThroughDialog(example("archipelago.xml"));
        // The path queued by the open above was never taken, so it is cleared before the next
        // command.
        edited.files.answers.clear();
        edited.trigger(57600);
        // The third question comes from this command. With no file answer only the first open's
        // request exists.
        QCOMPARE(edited.messages.asked.size(), 3);
        QCOMPARE(edited.files.requests.size(), 1);
        QCOMPARE(edited.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));

        // Save Model As... that is then cancelled keeps the window open too.
        edited.messages.answers = {SaveModelAs};
        // Save Model As then receives an empty path from the file fake, so the close is refused.
        QVERIFY(!edited.frame->close());

        QTemporaryDir dir;
        edited.messages.answers = {SaveModelAs};
        edited.files.answers = {dir.filePath("kept.xml")};
        // Here the save goes to kept.xml and the command carries on, leaving an Untitled model.
        edited.trigger(57600);
        QCOMPARE(edited.frame->windowTitle(), QStringLiteral("Untitled - Brennic"));
        QVERIFY(QFile::exists(dir.filePath("kept.xml")));

        editSomething(edited);
        edited.messages.answers = {Discard};
        QVERIFY(edited.frame->close());
    }

    void editsOfAWindowThatDiedAreOfferedWhenTheModelOpensAndRestoredExactly()
    {
        QTemporaryDir dir;
        const QString model = copyModel(dir, "worked.xml");
        QByteArray original, edited, lock;
        QString lockPath;
        {
            Shell died;
            died.openThroughDialog(model);
            original = QByteArray::fromStdString(buildCsv(died.document));
            DocumentCommands& commands = died.frame->commands();
            // Each successful edit is checked for a falsy result from edit.
            for (const char* edit : {"G1/C1.TaxRate=0.35", "G1:Welfare.Rate=0.5", "Settings.DataYears=12"})
                QVERIFY(!commands.edit(assignment(edit)));
            died.trigger(57643);  // Undo: the years back to the file's, still redoable
            QVERIFY(!commands.edit(assignment("G1/P1#Bread.UnitPrice=2.5")));
            edited = QByteArray::fromStdString(buildCsv(died.document));
            // One lock file exists while the window lives. Its contents are kept so the test can
            // forge a dead owner below.
            QCOMPARE(editLocks().size(), 1);
            lockPath = editLocks().constFirst();
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            lock = file.readAll();
        }
        // The window is gone without a word, its lock left behind by a process that no
        // longer runs, as after a crash or a kill.
        {
            // Closing the window removed its lock, so the lock is rewritten here.
            QVERIFY(editLocks().isEmpty());
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The lock's first line becomes a dead process id, and the rest is kept from its first
            // newline on. The lock then looks as if a process that no longer runs left it.
            file.write(QByteArray::number(deadProcessId()) + lock.mid(lock.indexOf('\n')));
        }

        enum { Restore, Discard };
        Shell next;
        next.openThroughDialog(model);
        // Opening the model finds the kept edits and asks once. The empty queue gives the escape
        // choice, Restore, so the document matches the edited CSV.
        QCOMPARE(next.messages.asked.size(), 1);
        const Question& offer = next.messages.asked[0];
        QCOMPARE(offer.choices, (QStringList{"Restore Edits", "Discard Edits"}));
        QCOMPARE(offer.escapeChoice, int(Restore));
        // The text names an edited field and does not say the model changed, because the file is
        // as it was.
        QVERIFY2(offer.text.contains("G1/C1.TaxRate") && !offer.text.contains("changed"), qPrintable(offer.text));
        QCOMPARE(QByteArray::fromStdString(buildCsv(next.document)), edited);
        QCOMPARE(next.frame->windowTitle(), QStringLiteral("worked.xml* - Brennic"));
        // The restore is one undo step: 57643 brings back the file's values and 57644 the edits
        // again.
        QVERIFY(next.frame->action(57643)->text().startsWith("&Undo Restore"));
        next.trigger(57643);
        QCOMPARE(QByteArray::fromStdString(buildCsv(next.document)), original);
        next.trigger(57644);
        QCOMPARE(QByteArray::fromStdString(buildCsv(next.document)), edited);

        // Discarded when the window closes, they are offered no more.
        next.messages.answers = {1};
        QVERIFY(next.frame->close());
        Shell later;
        later.openThroughDialog(model);
        QCOMPARE(later.messages.asked.size(), 0);
        QVERIFY(QDir(EditJournal::folder()).entryList({"*.edits"}).isEmpty());
    }

    void editsAreKeptFromOtherWindowsWhileTheirsRunsAndGoOnceSavedOrDiscarded()
    {
        QTemporaryDir dir;
        const QString model = copyModel(dir, "worked.xml");
        Shell first;
        first.openThroughDialog(model);
        QVERIFY(!first.frame->commands().edit(assignment("G1/C1.TaxRate=0.35")));

        // A second window of the model is offered nothing, and cannot write over them.
        Shell second;
        second.openThroughDialog(model);
        QCOMPARE(second.messages.asked.size(), 0);
        // The edit succeeds in this window's model, but the status bar says it could not be kept,
        // because the first window keeps the journal.
        QVERIFY(!second.frame->commands().edit(assignment("G1/C1.TaxRate=0.1")));
        QVERIFY2(second.frame->statusBar()->currentMessage().contains("could not be kept"),
                 qPrintable(second.frame->statusBar()->currentMessage()));
        second.messages.answers = {1};
        QVERIFY(second.frame->close());

        // Undone to the file's values, nothing is unsaved and nothing is kept.
        first.trigger(57643);
        QVERIFY(QDir(EditJournal::folder()).entryList({"*.edits"}).isEmpty());
        // Re-applying the edit makes the model differ from the file again, so one .edits file
        // comes back.
        first.trigger(57644);
        QCOMPARE(QDir(EditJournal::folder()).entryList({"*.edits"}).size(), 1);
        // Saved, the edits are in the model file.
        first.files.answers = {dir.filePath("saved.xml")};
        // With saved.xml queued, this command writes the model there, after which no .edits file
        // is left.
        first.trigger(32776);
        QVERIFY(QDir(EditJournal::folder()).entryList({"*.edits"}).isEmpty());

        // A window that ends with edits of a model that then changes: the offer says so.
        QVERIFY(!first.frame->commands().edit(assignment("G1/C1.Balance=75")));
        // The frame is destroyed without close, which leaves the journal as a window that died
        // would.
        first.frame.reset();
        {
            QFile file(dir.filePath("saved.xml"));
            QVERIFY(file.open(QIODevice::Append));
            // Appending changes the file after the edits were recorded, so the offer says the
            // model has changed.
            file.write("<!-- changed -->\n");
        }
        Shell third;
        // The answer is queued before the open because the question comes during it. Answer 1
        // discards, so no .edits file is left.
        third.messages.answers = {1};
        third.openThroughDialog(dir.filePath("saved.xml"));
        QCOMPARE(third.messages.asked.size(), 1);
        QVERIFY2(third.messages.asked[0].text.contains("has changed since"), qPrintable(third.messages.asked[0].text));
        QVERIFY(QDir(EditJournal::folder()).entryList({"*.edits"}).isEmpty());
    }

    void cancelledOpenKeepsThePreviousModel()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        const std::string before = buildCsv(shell.document);
        // This pointer later shows that the tree was not rebuilt.
        QTreeWidgetItem* item = shell.topLevelItem("G1");

        LoadProgress::setShowAfterMs(0);
        // The canceller lives to the end of the test and cancels the progress dialog of the next
        // open.
        ProgressCanceller canceller;
        shell.openThroughDialog(example("archipelago.xml"));
        QCOMPARE(shell.messages.shown.size(), 0);
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("worked.xml - Brennic"));
        QCOMPARE(shell.topLevelItem("G1"), item);
        QCOMPARE(buildCsv(shell.document), before);
        // The cancelled file is not added to the recent list.
        QCOMPARE(shell.frame->recentFiles().paths().size(), 1);
    }

    void cancelledCalculateKeepsThePreviousResults()
    {
        Shell shell;
        shell.openThroughDialog(example("archipelago.xml"));
        const std::string before = buildCsv(shell.document);

        LoadProgress::setShowAfterMs(0);
        ProgressCanceller canceller;
        // This command also runs under the progress dialog. Cancelling shows no message, keeps the
        // CSV, and reports "cancelled" in the status bar.
        shell.trigger(32773);
        QCOMPARE(shell.messages.shown.size(), 0);
        QCOMPARE(buildCsv(shell.document), before);
        QVERIFY(shell.frame->statusBar()->currentMessage().contains(QStringLiteral("cancelled")));
    }
};

BRENNIC_TEST_SUITE(UnsavedWorkTest)

#include "UnsavedWorkTest.moc"
