/*
 * Checks the money-flows pane against brennic-cli --flows-table: the table the pane shows, read as
 * words row by row, must equal the rows the tool prints under the same title. paneRows flattens
 * the pane's headers and cells, and printedRows cuts one titled table out of the tool's output.
 * showPane makes the frame visible and opens the pane only when it is hidden. Further tests tie
 * the shown period to the pointer over the time graph until the slider is moved by hand, highlight
 * a balance that changes without a matching flow, and compare copy and CSV export with tables
 * built directly from MoneyFlows.
 */
#include "CBrennicView.h"
#include "CommandIds.h"
#include "FlowsText.h"
#include "MoneyFlows.h"
#include "MoneyFlowsPane.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList words(const QString& text)
{
    // Splits on spaces and drops empty pieces, so the padding in aligned terminal columns yields
    // no empty words.
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The pane's rows as the words a terminal line of the same table shows.
QList<QStringList> paneRows(const MoneyFlowsPane& pane)
{
    QList<QStringList> rows;
    const QTableWidget* table = pane.table();
    // The first row starts with the word "transaction" before the column headers' words, to match
    // the printed header line.
    QStringList header = {QStringLiteral("transaction")};
    for (int c = 0; c < table->columnCount(); ++c) header << words(table->horizontalHeaderItem(c)->text());
    rows << header;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList row = words(table->verticalHeaderItem(r)->text());
        for (int c = 0; c < table->columnCount(); ++c)
            if (!table->item(r, c)->text().isEmpty()) row << table->item(r, c)->text();
        rows << row;
    }
    return rows;
}

// The rows of one table that `brennic-cli --flows-table` printed, marks left out.
QList<QStringList> printedRows(const QString& printed, const QString& title)
{
    QList<QStringList> rows;
    const QStringList lines = printed.split(QLatin1Char('\n'));
    // The title must match a whole line exactly. Without such a line the result is empty and the
    // comparison fails.
    const qsizetype at = lines.indexOf(title);
    if (at < 0) return rows;
    // A table runs until the next empty line or the end of the output.
    for (qsizetype k = at + 1; k < lines.size() && !lines[k].isEmpty(); ++k) {
        QStringList row = words(lines[k]);
        for (QString& w : row)
            if (w.endsWith(QLatin1Char('!'))) w.chop(1);
        rows << row;
    }
    return rows;
}

MoneyFlowsPane* showPane(Shell& shell)
{
    MoneyFlowsPane* pane = shell.frame->moneyFlowsPane();
    shell.frame->show();
    // The toggle action hides a pane that is already visible, so it is triggered only when the
    // pane is hidden.
    if (!pane->isVisible()) pane->toggleViewAction()->trigger();
    return pane;
}

}

class MoneyFlowsPaneTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }

    void theViewMenuTogglesThePaneWhichShowsWhatTheCommandLinePrints()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        MoneyFlowsPane* pane = shell.frame->moneyFlowsPane();
        QVERIFY(!pane->isVisible());
        shell.frame->show();
        shell.trigger(CommandId::MoneyFlowsPane);
        QVERIFY(pane->isVisible());
        QCOMPARE(pane->economies()->count(), 2);
        // The slider's maximum is the last period index of the worked example.
        QCOMPARE(pane->periodSlider()->maximum(), 9);
        // Docked beside the chart, the pane is narrow: the slider still has room to be used.
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        QCoreApplication::processEvents();
        QVERIFY2(pane->periodSlider()->width() >= 120, qPrintable(QString::number(pane->periodSlider()->width())));

        QProcess cli;
        cli.start(QStringLiteral(BRENNIC_CLI), {example("worked.xml"), QStringLiteral("--flows-table"), QStringLiteral("2")});
        // The tool gets up to a minute. Its period argument 2 is matched by showPeriod(2) below.
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        const QString printed = QString::fromUtf8(cli.readAllStandardOutput());

        pane->showPeriod(2);
        pane->showEconomy(QStringLiteral("G1"));
        QCOMPARE(pane->title()->text(), QStringLiteral("Economy G1, period 2 (year 2)"));
        const QList<QStringList> economy = printedRows(printed, pane->title()->text());
        // More than ten rows shows that the title was found and a full table was printed.
        QVERIFY(economy.size() > 10);
        QCOMPARE(paneRows(*pane), economy);

        pane->showEconomy(QStringLiteral("all"));
        QCOMPARE(pane->title()->text(), QStringLiteral("The whole model, period 2 (year 2)"));
        QCOMPARE(paneRows(*pane), printedRows(printed, pane->title()->text()));
    }

    void thePointerOverTheTimeGraphChoosesThePeriodUntilTheSliderIsMovedByHand()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        MoneyFlowsPane* pane = showPane(shell);
        CBrennicView* view = shell.frame->view();
        shell.trigger(32772);
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        view->repaint();
        // The pointer mapping below reads the view's logic, so the test waits until a paint has
        // set a window width.
        QTRY_VERIFY(view->logic().windowWidth > 0);

        const BrennicViewLogic& logic = view->logic();
        auto pointAt = [&](int period) {
            // The period's year is mapped to a device-pixel x: half the window width plus the zoom
            // times the year's distance from the pan. Dividing by the pixel ratio gives the
            // logical x that the mouse event needs.
            const double x = logic.windowWidth * 0.5 + logic.graphZoom * (shell.document.TimeAxis[period] - logic.graphPanX);
            QMouseEvent move(QEvent::MouseMove, QPointF(x / view->devicePixelRatioF(), 20), QPointF(), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        };
        pointAt(3);
        // While following the pointer, hovering over a year selects that year's period.
        QCOMPARE(pane->period(), 3);
        pointAt(7);
        QCOMPARE(pane->period(), 7);

        // One step down moves from 7 to 6. Because this is a move by hand, it unticks
        // follow-pointer, so later hovering leaves the period at 6.
        pane->periodSlider()->triggerAction(QSlider::SliderSingleStepSub);
        QCOMPARE(pane->period(), 6);
        QVERIFY(!pane->followPointer()->isChecked());
        pointAt(2);
        QCOMPARE(pane->period(), 6);
    }

    void aBrokenIdentityIsHighlightedAndExplained()
    {
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        MoneyFlowsPane* pane = showPane(shell);
        pane->showEconomy(QStringLiteral("G1"));
        pane->showPeriod(1);
        // An untouched model has no highlighted cell in period 1.
        for (int r = 0; r < pane->table()->rowCount(); ++r)
            for (int c = 0; c < pane->table()->columnCount(); ++c)
                QCOMPARE(pane->table()->item(r, c)->background(), QBrush());

        // As if a rule had raised the consumer's balance without a flow.
        std::vector<double>& balance = shell.document.consumers["G1"]["C1"].Data.Series["Balance"].Values;
        // Index 0 is kept, so every period from 1 on shows a balance change 7 larger than the
        // flows explain.
        for (std::size_t k = 1; k < balance.size(); ++k) balance[k] += 7;
        // The pane sees this direct change to the document only after it is refreshed.
        pane->refresh();

        const QTableWidget* table = pane->table();
        int changeRow = -1;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->verticalHeaderItem(r)->text() == QStringLiteral("change in money")) changeRow = r;
        QVERIFY(changeRow >= 0);
        QVERIFY(table->item(changeRow, 1)->background() != QBrush());  // households
        QCOMPARE(table->item(changeRow, 2)->background(), QBrush());   // firms
        QVERIFY(!table->item(changeRow, 1)->toolTip().isEmpty());
    }

    void copyAndExportGiveTheShownMatrixAndAFailedExportIsReported()
    {
        Shell shell;
        shell.openThroughDialog(example("archipelago.xml"));
        MoneyFlowsPane* pane = showPane(shell);
        QCOMPARE(pane->economies()->count(), 3);
        // The archipelago model gives three economy entries and a slider that reaches 99.
        QCOMPARE(pane->periodSlider()->maximum(), 99);
        pane->showEconomy(QStringLiteral("Sudmark"));
        pane->showPeriod(5);

        const PeriodFlows flows = MoneyFlows(shell.document).period(5);
        // The expected table is built straight from MoneyFlows for period 5, taking economy index
        // 1 as the one shown for Sudmark.
        const FlowTable expected = flowTable(flows.economies[1], 5, flows.year);
        pane->copy();
        // Copy puts the tab-separated form of the same table on the clipboard.
        QCOMPARE(QApplication::clipboard()->text(), QString::fromStdString(flowTableTabs(expected)));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sudmark.csv"));
        // The file dialogs take the queued answers in order.
        shell.files.answers.append(path);
        pane->exportCsv();
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().toStdString(), flowTableCsv(expected));
        QVERIFY(shell.messages.shown.isEmpty());

        // A path inside a folder that doesn't exist makes the write fail. The failure must be
        // reported exactly once, with the file's name.
        shell.files.answers.append(dir.filePath(QStringLiteral("missing/folder/x.csv")));
        pane->exportCsv();
        QCOMPARE(shell.messages.shown.size(), 1);
        QVERIFY(shell.messages.shown[0].text.contains(QStringLiteral("x.csv")));

        // Another model replaces the economies; a name that is gone falls back to the whole model.
        shell.openThroughDialog(example("worked.xml"));
        QCOMPARE(pane->economies()->count(), 2);
        QCOMPARE(pane->economy(), QStringLiteral("all"));
        // The slider follows the new model's length.
        QCOMPARE(pane->periodSlider()->maximum(), 9);
        // Docked beside the chart, the pane is narrow: the slider still has room to be used.
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        QCoreApplication::processEvents();
        QVERIFY2(pane->periodSlider()->width() >= 120, qPrintable(QString::number(pane->periodSlider()->width())));
    }
};

BRENNIC_TEST_SUITE(MoneyFlowsPaneTest)

#include "MoneyFlowsPaneTest.moc"
