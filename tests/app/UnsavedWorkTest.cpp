#include "CFileView.h"
#include "CViewTree.h"
#include "CsvExport.h"
#include "DocumentCommands.h"
#include "LoadProgress.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

namespace {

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
    shell.frame->commands().undoStack().push(new QUndoCommand(QStringLiteral("Set TaxRate")));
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

        enum { SaveModelAs, SaveAnyway, Cancel };
        shell.files.answers = {other};
        shell.trigger(57603);
        QCOMPARE(shell.messages.asked.size(), 1);
        const Question& question = shell.messages.asked[0];
        QCOMPARE(question.choices, (QStringList{"Save Model As...", "Save Anyway", "Cancel"}));
        QCOMPARE(question.defaultChoice, int(Cancel));
        QCOMPARE(contents(other), original);

        // Save Model As... writes the whole model where the user then says.
        const QString copy = dir.filePath("copy.xml");
        shell.messages.answers = {SaveModelAs};
        shell.files.answers = {other, copy};
        shell.trigger(57604);
        QCOMPARE(contents(other), original);
        QCOMPARE(shell.files.requests.last().caption, QStringLiteral("Save Model As"));
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("copy.xml - Brennic"));

        shell.messages.answers = {SaveAnyway};
        shell.files.answers = {other};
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
        QCOMPARE(shell.messages.asked.size(), 4);
        QCOMPARE(contents(commented), model);

        // Over the model file that is open, even Save Anyway is refused, and said so.
        const QByteArray openModel = contents(copy);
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
        QVERIFY(shell.frame->close());
        QCOMPARE(shell.messages.asked.size(), 0);

        Shell edited;
        edited.openThroughDialog(example("worked.xml"));
        editSomething(edited);
        QCOMPARE(edited.frame->windowTitle(), QStringLiteral("worked.xml* - Brennic"));
        QCOMPARE(edited.frame->action(57643)->text(), QStringLiteral("&Undo Set TaxRate"));
        QVERIFY(!edited.frame->close());
        QCOMPARE(edited.messages.asked.size(), 1);
        QCOMPARE(edited.messages.asked[0].choices.constFirst(), QStringLiteral("Save Model As..."));

        // Cancel keeps everything: no dialog is shown and the model stays.
        edited.openThroughDialog(example("archipelago.xml"));
        edited.files.answers.clear();
        edited.trigger(57600);
        QCOMPARE(edited.messages.asked.size(), 3);
        QCOMPARE(edited.files.requests.size(), 1);
        QCOMPARE(edited.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));

        // Save Model As... that is then cancelled keeps the window open too.
        edited.messages.answers = {SaveModelAs};
        QVERIFY(!edited.frame->close());

        QTemporaryDir dir;
        edited.messages.answers = {SaveModelAs};
        edited.files.answers = {dir.filePath("kept.xml")};
        edited.trigger(57600);
        QCOMPARE(edited.frame->windowTitle(), QStringLiteral("Untitled - Brennic"));
        QVERIFY(QFile::exists(dir.filePath("kept.xml")));

        editSomething(edited);
        edited.messages.answers = {Discard};
        QVERIFY(edited.frame->close());
    }

    void cancelledOpenKeepsThePreviousModel()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        const std::string before = buildCsv(shell.document);
        QTreeWidgetItem* item = shell.topLevelItem("G1");

        LoadProgress::setShowAfterMs(0);
        ProgressCanceller canceller;
        shell.openThroughDialog(example("archipelago.xml"));
        QCOMPARE(shell.messages.shown.size(), 0);
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("worked.xml - Brennic"));
        QCOMPARE(shell.topLevelItem("G1"), item);
        QCOMPARE(buildCsv(shell.document), before);
        QCOMPARE(shell.frame->recentFiles().paths().size(), 1);
    }

    void cancelledCalculateKeepsThePreviousResults()
    {
        Shell shell;
        shell.openThroughDialog(example("archipelago.xml"));
        const std::string before = buildCsv(shell.document);

        LoadProgress::setShowAfterMs(0);
        ProgressCanceller canceller;
        shell.trigger(32773);
        QCOMPARE(shell.messages.shown.size(), 0);
        QCOMPARE(buildCsv(shell.document), before);
        QVERIFY(shell.frame->statusBar()->currentMessage().contains(QStringLiteral("cancelled")));
    }
};

BRENNIC_TEST_SUITE(UnsavedWorkTest)

#include "UnsavedWorkTest.moc"
