/*
 * Drives document commands through the Shell fixture, which records each message box in
 * messages.shown and answers file dialogs from files.answers while logging each request in
 * files.requests. Most tests first open worked.xml through the dialog, so requests[0] is that open
 * and later requests follow the commands in the order they are triggered. The tests check that
 * failed opens keep the previous model and that broken links are reported one per message. They
 * also cover unanswered dialogs, which change nothing; saves and exports, which write files and
 * set the title; write failures, which are reported; and Calculate, which reruns without
 * rebuilding the explorer.
 */
#include "CFileView.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class DocumentCommandTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }

    void failedOpenNamesTheReasonAndKeepsThePreviousModel()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        // Each bad file must give exactly one message naming it, while the worked model, its
        // explorer entries and the window title stay as they were.
        for (const char* bad : {"unfinished.xml", "missing.xml", "order.txt"}) {
            shell.messages.shown.clear();
            shell.openThroughDialog(testData(bad));
            QCOMPARE(shell.messages.shown.size(), 1);
            QVERIFY2(shell.messages.shown[0].text.contains(QLatin1String(bad)), bad);
            QVERIFY(shell.document.findGovernment("G1"));
            QCOMPARE(shell.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));
            QCOMPARE(shell.frame->windowTitle(), QStringLiteral("worked.xml - Brennic"));
        }
        // Failed opens are not added to the recent files, so only worked.xml is listed.
        QCOMPARE(shell.frame->recentFiles().paths().size(), 1);
    }

    void eachUnresolvedLinkShowsLinkNotFound()
    {
        Shell shell;
        shell.openThroughDialog(testData("broken-link.xml"));
        QCOMPARE(shell.messages.shown.size(), 1);
        QCOMPARE(shell.messages.shown[0].caption, QStringLiteral("Link Not found!"));
        // The message text is the unresolved link; the entity holding it is still listed, while P1
        // is absent from the explorer.
        QCOMPARE(shell.messages.shown[0].text, QStringLiteral("C1 G1 Shop"));
        QCOMPARE(shell.topLevelLabels(), (QStringList{"G1", "C1"}));
    }

    void cancelledDialogsChangeNothing()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        // No answers are queued, so each dialog these commands open gets no file; no message may
        // appear, and the model must stay unchanged.
        for (int id : {57601, 57603, 57604, 32776, 32774})
            shell.trigger(id);
        QCOMPARE(shell.messages.shown.size(), 0);
        QCOMPARE(shell.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));
    }

    void saveExportAndSaveModelWriteTheirFiles()
    {
        QTemporaryDir dir;
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        const QString picture = dir.filePath("picture.xml");
        const QString csv = dir.filePath("series.csv");
        const QString model = dir.filePath("copy.xml");
        // Answers are used in order by the three commands triggered next.
        shell.files.answers = {picture, csv, model};
        shell.trigger(57603);
        shell.trigger(32774);
        shell.trigger(32776);
        QCOMPARE(shell.messages.shown.size(), 0);
        // requests[0] is the open from openThroughDialog, so indices 1 to 3 belong to the three
        // triggered commands.
        QCOMPARE(shell.files.requests[1].filters, QStringList{"XML (*.xml)"});
        QCOMPARE(shell.files.requests[2].filters, QStringList{"CSV (*.csv)"});
        QCOMPARE(shell.files.requests[2].defaultSuffix, QStringLiteral("csv"));
        // The CSV and the complete model are offered under the document's name, in its folder
        // (Save made it picture.xml); the reduced picture under none, since the model's own
        // would lead to writing the picture over the model.
        QVERIFY(shell.files.requests[1].name.isEmpty());
        // The suggested name reuses the document's base name, picture, with the csv suffix.
        QCOMPARE(shell.files.requests[2].name, QStringLiteral("picture.csv"));
        QCOMPARE(shell.files.requests[3].name, QStringLiteral("picture.xml"));
        QCOMPARE(shell.files.requests[2].directory, dir.path());
        // Every chosen path must exist and be non-empty afterwards.
        for (const QString& written : {picture, csv, model})
            QVERIFY2(QFile(written).size() > 0, qPrintable(written));
        // Saving the complete model renames the document, while the earlier save and the export do
        // not change the title that is left at the end.
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("copy.xml - Brennic"));

        // The complete model file opens again; the reduced picture does not.
        shell.openThroughDialog(model);
        QCOMPARE(shell.topLevelLabels(), (QStringList{"G1", "P1", "C1"}));
        shell.openThroughDialog(picture);
        // Opening the reduced picture fails with a single message.
        QCOMPARE(shell.messages.shown.size(), 1);
    }

    void writeFailuresAreReported()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        const QString nowhere = QStringLiteral("/nonexistent-directory/out");
        // None of these paths can be written, because their folder does not exist.
        shell.files.answers = {nowhere + ".xml", nowhere + ".csv", nowhere + "-model.xml"};
        shell.trigger(57604);
        shell.trigger(32774);
        shell.trigger(32776);
        // Each of the three failed writes gives its own message naming the path, and the title
        // keeps the name of the opened file.
        QCOMPARE(shell.messages.shown.size(), 3);
        for (const auto& message : shell.messages.shown)
            QVERIFY(message.text.contains(QStringLiteral("nonexistent-directory")));
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("worked.xml - Brennic"));
    }

    void calculateRunsAgainAndKeepsTheExplorer()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        // The item pointer is kept so the test can prove Calculate reuses the explorer's items
        // instead of rebuilding them.
        QTreeWidgetItem* before = shell.topLevelItem("G1");
        const auto balance = shell.document.findGovernment("G1")->Data.getSeries("Balance").Values;
        shell.trigger(32773);
        QCOMPARE(shell.topLevelItem("G1"), before);
        // Running again on the same model must reproduce the Balance series exactly.
        QCOMPARE(shell.document.findGovernment("G1")->Data.getSeries("Balance").Values, balance);
        QCOMPARE(shell.messages.shown.size(), 0);
    }
};

BRENNIC_TEST_SUITE(DocumentCommandTest)

#include "DocumentCommandTest.moc"
