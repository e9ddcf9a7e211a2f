/*
 * Drives the model editor pane through a test shell and checks every edit against the command-line
 * tool: each typed value must give the same CSV that brennic-cli writes for the model with the
 * matching --set assignments. The helpers select an entity in the explorer, which fills the
 * editor, and then write into a field's value column as the user does. csvOf and cliCsv turn the
 * document and the tool's output into bytes that can be compared. The tests cover undo and redo,
 * save-as and reopening, both CSV exports, refused values, a cancelled recalculation and opening a
 * second model.
 */
#include "CFileView.h"
#include "CViewTree.h"
#include "CsvExport.h"
#include "DocumentCommands.h"
#include "LoadProgress.h"
#include "ModelEditor.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    // A file that can't be opened yields a text naming its path instead of empty bytes, so a
    // failed comparison shows which file was missing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no file ") + path.toUtf8();
}

// The CSV that the command line writes for the model with --set of each assignment.
QByteArray cliCsv(const QString& model, const QStringList& assignments, const QStringList& options = {})
{
    // The temporary directory and its CSV are removed when this function returns, after the
    // contents have been read.
    QTemporaryDir dir;
    const QString csv = dir.filePath("out.csv");
    QStringList arguments{model, "--csv", csv};
    arguments << options;
    // Each assignment becomes its own --set pair in the given order, so the tool applies the edits
    // in the sequence they were typed.
    for (const QString& assignment : assignments)
        arguments << "--set" << assignment;
    QProcess cli;
    cli.start(QStringLiteral(BRENNIC_CLI), arguments);
    // Waits with no timeout. A crash or a nonzero exit returns the tool's error output instead,
    // which can't equal a CSV and so fails the comparison with a readable reason.
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
        return "brennic-cli failed: " + cli.readAllStandardError();
    return contentsOf(csv);
}

QByteArray csvOf(const CBrennicDoc& document)
{
    return QByteArray::fromStdString(buildCsv(document));
}

// Shows the entity's fields as selecting it in the explorer does.
ModelEditor* selectEntity(Shell& shell, const QString& label)
{
    // Making the entity's top-level item current is what refills the editor; the frame's editor is
    // returned after that change.
    shell.frame->fileView()->tree()->setCurrentItem(shell.topLevelItem(label));
    return shell.frame->modelEditor();
}

// Types the text into the field of the address, as the user does in the pane.
void type(ModelEditor* editor, const QString& address, const QString& text)
{
    QTreeWidgetItem* field = editor->field(address);
    QVERIFY2(field, qPrintable(address));
    // Fields marked with SwitchRole are checkboxes: only the text "1" ticks them and any other
    // text unticks them. Every other field takes the text as typed, and the editor reads that as
    // an edit.
    if (field->data(1, ModelEditor::SwitchRole).toBool())
        field->setCheckState(1, text == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
    else
        field->setText(1, text);
}

}

class ModelEditorTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }
    void cleanup() { LoadProgress::setShowAfterMs(500); }

    void editsGiveTheCsvOfSetAndUndoAndRedoGiveTheirCsvBack()
    {
        const QString model = example("worked.xml");
        Shell shell;
        shell.openThroughDialog(model);
        // A million reads as the user would type it, not "1e+06".
        const QStringList edits{"G1/C1.TaxRate=0.35", "G1:Welfare.UseConstant=1", "G1/P1#Bread.UnitPrice=2.5",
                                "G1.MaxCash=250", "G1.Balance=2500000", "Settings.DataYears=12"};
        // csvs[0] is the unedited model; after the loop, csvs[k] holds the CSV after the first k
        // edits.
        QList<QByteArray> csvs{csvOf(shell.document)};
        QStringList applied;
        for (const QString& edit : edits) {
            const QString address = edit.section('=', 0, 0);
            // The entity to select is the part after the slash, up to the first '.', ':' or '#'.
            // So "G1/P1#Bread.UnitPrice" gives "P1", while "G1:Welfare.UseConstant" and
            // "Settings.DataYears" have no slash and fall back to G1.
            const QString entity = address.section('/', 1, 1).section(QRegularExpression("[.:#]"), 0, 0);
            ModelEditor* editor = selectEntity(shell, entity.isEmpty() ? QStringLiteral("G1") : entity);
            type(editor, address, edit.section('=', 1));
            applied.append(edit);
            // An accepted edit shows no message.
            QCOMPARE(shell.messages.shown.size(), 0);
            csvs.append(csvOf(shell.document));
            QVERIFY2(csvs.last() != csvs[csvs.size() - 2], qPrintable(edit));
            // The tool gets every edit applied so far, not just this one, since the document
            // carries all of them.
            QCOMPARE(csvs.last(), cliCsv(model, applied));
            // A checkbox field's text is not the typed "1", so only text fields are checked for
            // showing the value as typed.
            if (!editor->field(address)->data(1, ModelEditor::SwitchRole).toBool())
                QCOMPARE(editor->field(address)->text(1), edit.section('=', 1));
        }
        // The undo action's text names the last edit, and the asterisk in the title marks unsaved
        // changes.
        QCOMPARE(shell.frame->action(57643)->text(), QStringLiteral("&Undo Set Settings.DataYears to 12"));
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("worked.xml* - Brennic"));

        QUndoStack& stack = shell.frame->commands().undoStack();
        // Six undos walk back from csvs[6]. The undo taken at step i must leave the document
        // matching csvs[i - 1], so the walk ends at the unedited model, with a clean title and
        // DataYears back at 10.
        for (qsizetype i = edits.size(); i > 0; --i) {
            shell.trigger(57643);
            QCOMPARE(csvOf(shell.document), csvs[i - 1]);
        }
        QCOMPARE(shell.frame->windowTitle(), QStringLiteral("worked.xml - Brennic"));
        QCOMPARE(shell.frame->modelEditor()->field("Settings.DataYears")->text(1), QStringLiteral("10"));
        // Redo runs until the stack has nothing left to redo, which must land on the CSV after all
        // the edits.
        while (stack.canRedo())
            shell.trigger(57644);
        QCOMPARE(csvOf(shell.document), csvs.last());

        // Save Model As writes the edited model, which opens to the same results.
        QTemporaryDir dir;
        shell.files.answers = {dir.filePath("edited.xml")};
        // Saving marks the undo stack clean. The file is then opened in a second shell, so nothing
        // left in the first document's memory can hide a difference.
        shell.trigger(32776);
        QVERIFY(stack.isClean());
        Shell reopened;
        reopened.openThroughDialog(dir.filePath("edited.xml"));
        QCOMPARE(csvOf(reopened.document), csvs.last());
    }

    // Both exports of the edited model are the command line's files of the same change.
    void exportCsvWritesTheCommandLinesFileInSixDigitsOrInEvery()
    {
        const QString model = example("archipelago.xml");
        const QString edit = QStringLiteral("Nordia/Farm.TaxRate=0.15");
        Shell shell;
        shell.openThroughDialog(model);
        type(selectEntity(shell, "Farm"), edit.section('=', 0, 0), edit.section('=', 1));
        QTemporaryDir dir;
        // The two file dialogs take these answers in order, so the six-digit export gets six.csv
        // and the every-digit export gets every.csv.
        shell.files.answers = {dir.filePath("six.csv"), dir.filePath("every.csv")};
        shell.trigger(32774);
        shell.trigger(32813);
        QCOMPARE(shell.messages.shown.size(), 0);
        const QByteArray six = contentsOf(dir.filePath("six.csv"));
        const QByteArray every = contentsOf(dir.filePath("every.csv"));
        QCOMPARE(six, cliCsv(model, {edit}));
        QCOMPARE(every, cliCsv(model, {edit}, {"--all-digits"}));
        // Writing every digit only lengthens numbers, so the second file is larger.
        QVERIFY(every.size() > six.size());
        // The last request is the second export's dialog, and its suggested name comes from the
        // model file.
        const FileRequest& request = shell.files.requests.last();
        QCOMPARE(request.caption, QStringLiteral("Export CSV with Every Digit"));
        QCOMPARE(request.name, QStringLiteral("archipelago.csv"));
    }

    void anInputsRatioIsAnEditLikeAnyOther()
    {
        const QString model = example("archipelago.xml");
        Shell shell;
        shell.openThroughDialog(model);
        const QByteArray before = csvOf(shell.document);
        const QString address = QStringLiteral("Nordia/Bakery#Bread#Flour.ProductRatio");
        ModelEditor* editor = selectEntity(shell, "Bakery");
        QVERIFY(editor->field(address));
        // 0.1 is the ratio as read from the file, before any edit.
        QCOMPARE(editor->field(address)->text(1), QStringLiteral("0.1"));
        // The input's long name leaves the values in sight in a pane of the width it docks at.
        editor->show();
        // Events are processed so that the column layout settles at this size before positions are
        // read.
        editor->fields()->resize(260, 300);
        QCoreApplication::processEvents();
        // Column 1, which holds the values, must start before two thirds of the viewport width.
        // For a viewport 240 pixels wide that means before 160.
        QVERIFY2(editor->fields()->columnViewportPosition(1) < editor->fields()->viewport()->width() * 2 / 3,
                 qPrintable(QString::number(editor->fields()->columnViewportPosition(1))));
        type(editor, address, "0.3");
        QCOMPARE(shell.messages.shown.size(), 0);
        const QByteArray edited = csvOf(shell.document);
        QVERIFY(edited != before);
        QCOMPARE(edited, cliCsv(model, {address + "=0.3"}));
        // Undoing the ratio restores exactly the earlier CSV.
        shell.trigger(57643);
        QCOMPARE(csvOf(shell.document), before);
    }

    void valuesTheReaderRefusesChangeNothing()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        const QByteArray before = csvOf(shell.document);
        ModelEditor* editor = selectEntity(shell, "G1");
        // Each pair is an address and a text that the reader refuses: a word for a balance, 300
        // for R, and a fraction for the count of years.
        const std::pair<const char*, const char*> refused[] = {
            {"G1.Balance", "much"}, {"G1.R", "300"}, {"Settings.DataYears", "2.5"}};
        for (const auto& [address, text] : refused) {
            // Messages are cleared for each value, so each refusal is counted on its own. The
            // message must start with the address, and the field must go back to the text it
            // showed before.
            shell.messages.shown.clear();
            const QString shown = editor->field(address)->text(1);
            type(editor, address, text);
            QCOMPARE(shell.messages.shown.size(), 1);
            QVERIFY2(shell.messages.shown[0].text.startsWith(address), qPrintable(shell.messages.shown[0].text));
            QCOMPARE(editor->field(address)->text(1), shown);
        }
        // No refused value reaches the undo stack or the results.
        QCOMPARE(shell.frame->commands().undoStack().count(), 0);
        QCOMPARE(csvOf(shell.document), before);

        // The same number again is no edit.
        type(editor, "G1.Balance", editor->field("G1.Balance")->text(1));
        QCOMPARE(shell.frame->commands().undoStack().count(), 0);
    }

    void cancelledEditKeepsTheModelAndItsResults()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        const QByteArray before = csvOf(shell.document);
        ModelEditor* editor = selectEntity(shell, "C1");

        // A delay of 0 shows the progress dialog at once, so the recalculation started by the edit
        // has a dialog to cancel.
        LoadProgress::setShowAfterMs(0);
        QTimer poll;
        poll.setInterval(0);
        // The zero-interval timer fires whenever the event loop turns during the recalculation. It
        // cancels any visible progress dialog it finds and then stops itself.
        connect(&poll, &QTimer::timeout, this, [&poll] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible()) {
                    dialog->cancel();
                    poll.stop();
                }
            }
        });
        poll.start();
        type(editor, "G1/C1.TaxRate", "0.9");
        // The cancel is reported in one message, the field shows the old 0.2 again, and no command
        // is pushed.
        QCOMPARE(shell.messages.shown.size(), 1);
        QVERIFY(shell.messages.shown[0].text.contains(QStringLiteral("cancelled")));
        QCOMPARE(editor->field("G1/C1.TaxRate")->text(1), QStringLiteral("0.2"));
        QCOMPARE(shell.frame->commands().undoStack().count(), 0);
        QCOMPARE(csvOf(shell.document), before);
        // The delay is restored before recalculating, so no dialog is cancelled this time.
        // Recalculating the unchanged model must then give the same CSV.
        LoadProgress::setShowAfterMs(500);
        shell.trigger(32773);
        QCOMPARE(csvOf(shell.document), before);
    }

    void openingAnotherModelEmptiesTheEditorAndTheUndoStack()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        ModelEditor* editor = selectEntity(shell, "P1");
        type(editor, "G1/P1.ProfitMargin", "0.2");
        shell.messages.answers = {1};  // discard the edit
        // Opening the second model clears the undo stack and refills the same editor. The first
        // model's producer field is gone, and a Settings field is present.
        shell.openThroughDialog(example("archipelago.xml"));
        QCOMPARE(shell.frame->commands().undoStack().count(), 0);
        QVERIFY(!editor->field("G1/P1.ProfitMargin"));
        QVERIFY(editor->field("Settings.DataYears"));
    }
};

BRENNIC_TEST_SUITE(ModelEditorTest)

#include "ModelEditorTest.moc"
