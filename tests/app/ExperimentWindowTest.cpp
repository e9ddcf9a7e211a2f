/*
 * Drives the main window's experiment commands through the test shell and checks each result
 * against the command-line tool run on the same experiment file. cliExperiment starts the tool as
 * a child process and keeps its exit code, its stderr and the CSV it wrote. column pulls one run's
 * cells out of that CSV, and sameToSixDigits compares them with what a chart line draws. Each slot
 * builds a Shell, queues file-dialog answers in shell.files.answers, triggers commands, then
 * inspects the chart, the messages shown and the status signals. The cancel and close slots set
 * the progress delay to 0 and use a polling QTimer to click the dialog's button; cleanup puts the
 * 500 ms delay back.
 */
#include "ChartPane.h"
#include "CommandIds.h"
#include "CsvExport.h"
#include "ExperimentCommands.h"
#include "FileChooser.h"
#include "LoadProgress.h"
#include "ModelGenerator.h"
#include "ShellFixture.h"
#include "TestSuites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>

namespace {

// Outcome of one tool run: exitCode stays -1 if the process could not be waited on, and csv stays
// empty if the output file cannot be opened.
struct CliRun {
    int exitCode = -1;
    QByteArray csv;
    QByteArray error;
};

CliRun cliExperiment(const QString& experiment, const QString& csv)
{
    QProcess cli;
    cli.start(QStringLiteral(BRENNIC_CLI), {"experiment", experiment, "--out", csv, "--quiet"});
    CliRun run;
    // waitForFinished(-1) waits with no timeout; a false return hands back the defaults, so
    // callers comparing exitCode with 0 or 1 fail.
    if (!cli.waitForFinished(-1))
        return run;
    run.exitCode = cli.exitCode();
    run.error = cli.readAllStandardError();
    QFile file(csv);
    if (file.open(QIODevice::ReadOnly))
        run.csv = file.readAll();
    return run;
}

// Gives the literal (missing) rather than empty bytes for a file that cannot be opened, so a
// comparison against empty expected contents still fails.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A failed QVERIFY here only returns from this helper; QtTest has recorded the failure, but the
// calling slot carries on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Chart line labels in the chart's own order, so whole caption lists can be compared with
// QCOMPARE.
QStringList captions(const ChartPane& chart)
{
    QStringList texts;
    for (const ChartLine& line : chart.lines())
        texts << QString::fromStdString(line.label());
    return texts;
}

// The cells of the CLI's CSV column for entity and series, per run, in period order.
std::map<int, std::vector<double>> column(const QByteArray& csv, const QString& entity, const QString& series,
                                          const QString& name)
{
    // The first line is the header, and cells are split on every comma, so values with quoted
    // commas would not parse.
    const QList<QByteArray> lines = csv.split('\n');
    const QList<QByteArray> header = lines.first().split(',');
    const auto at = [&](const char* cell) { return header.indexOf(QByteArray(cell)); };
    // Index of the requested column, such as value or delta, or -1 if the header has no such name.
    const qsizetype wanted = header.indexOf(name.toUtf8());
    std::map<int, std::vector<double>> values;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].split(',');
        // Skips rows whose cell count differs from the header's, including the empty piece after
        // the trailing newline, and rows for other entities or series.
        if (cells.size() != header.size() || cells[at("entity")] != entity.toUtf8() ||
            cells[at("series")] != series.toUtf8())
            continue;
        // Groups cells by the number in the run column and appends them in file order, so the rows
        // of run 13 end up, period by period, in values[13].
        values[cells[at("run")].toInt()].push_back(cells[wanted].toDouble());
    }
    return values;
}

// The CSV keeps six significant digits of what the chart draws.
bool sameToSixDigits(const std::vector<double>& drawn, const std::vector<double>& written)
{
    // A different period count fails at once, before any cell is compared.
    if (drawn.size() != written.size())
        return false;
    for (std::size_t i = 0; i < drawn.size(); ++i)
        if (std::fabs(drawn[i] - written[i]) > 5e-6 * std::max(std::fabs(written[i]), 1e-3))
            return false;
    return true;
}

}

// init clears stored settings before each slot; cleanup restores the 500 ms progress delay because
// several slots set it to 0.
class ExperimentWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }
    void cleanup() { LoadProgress::setShowAfterMs(500); }

    void anExperimentShowsOneLinePerRunAndExportsTheBytesOfTheCommandLine()
    {
        QTemporaryDir dir;
        const QString study = example("archipelago-study.xml");
        // The tool runs first and must succeed, so every later comparison has a reference CSV.
        const CliRun cli = cliExperiment(study, dir.filePath("cli.csv"));
        QCOMPARE(cli.exitCode, 0);

        Shell shell;
        // Export stays disabled until an experiment has produced results.
        QVERIFY(!shell.frame->action(CommandId::ExportExperimentResults)->isEnabled());
        // The queued path is what the fake chooser returns to the Run Experiment file dialog.
        shell.files.answers << study;
        shell.trigger(CommandId::RunExperiment);
        // On failure this prints the first message shown; value(0) gives an empty message when
        // none was shown.
        QVERIFY2(shell.messages.shown.isEmpty(), qPrintable(shell.messages.shown.value(0).text));
        QVERIFY(shell.frame->action(CommandId::ExportExperimentResults)->isEnabled());

        // Three scenarios over six tax rates: eighteen runs, each a line named by both.
        ChartPane* chart = shell.frame->chartPane();
        QVERIFY(chart->showsExperiment());
        QCOMPARE(chart->lines().size(), std::size_t(18));
        const QStringList names = captions(*chart);
        QCOMPARE(names.first(), QStringLiteral("run 1: baseline, Nordia/Farm.TaxRate=0.05"));
        QCOMPARE(names.last(), QStringLiteral("run 18: tax-holiday, Nordia/Farm.TaxRate=0.3"));
        // Balance of all four entities, TotalCash of the two governments that have it.
        QCOMPARE(chart->experimentSeries()->count(), 6);

        // The series typed as an address, as values and as differences from the first
        // scenario: the command line's value and delta columns.
        chart->experimentSeries()->setEditText(QStringLiteral("Nordia/Farmhands@Balance"));
        // Return commits the typed address as a user would, and the chart redraws for that series.
        QTest::keyClick(chart->experimentSeries(), Qt::Key_Return);
        const auto values = column(cli.csv, "Farmhands", "Balance", "value");
        QCOMPARE(chart->lines().size(), values.size());
        QVERIFY(sameToSixDigits(chart->lines()[12].values, values.at(13)));
        chart->experimentDifference()->setChecked(true);
        const auto deltas = column(cli.csv, "Farmhands", "Balance", "delta");
        // With difference ticked, the same line must now match the delta column instead.
        QVERIFY(sameToSixDigits(chart->lines()[12].values, deltas.at(13)));
        // Run 13's deltas must not all be zero; otherwise the check above could not tell deltas
        // from a blank line.
        QVERIFY(std::any_of(deltas.at(13).begin(), deltas.at(13).end(), [](double d) { return d != 0; }));
        QCOMPARE(chart->lines()[0].values, std::vector<double>(deltas.at(1).size(), 0.0));

        // A series the experiment did not record draws nothing and says why.
        chart->experimentSeries()->setEditText(QStringLiteral("Nordia/Farm@Income"));
        QTest::keyClick(chart->experimentSeries(), Qt::Key_Return);
        QVERIFY(chart->lines().empty());
        QVERIFY(chart->readout()->text().contains(QStringLiteral("did not record")));

        // Ticked series again, and back.
        chart->source()->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, the user-choice signal, so it is sent by hand
        // to make the chart switch source as if index 0 were picked.
        emit chart->source()->activated(0);
        QVERIFY(!chart->showsExperiment());
        QVERIFY(chart->lines().empty());

        const QString exported = dir.filePath("window.csv");
        shell.files.answers << exported;
        shell.trigger(CommandId::ExportExperimentResults);
        QVERIFY(shell.messages.shown.isEmpty());
        // Export still writes exactly the tool's bytes after the chart has left the experiment
        // view.
        QCOMPARE(contents(exported), cli.csv);
        // Offered beside the experiment file, under its name.
        QCOMPARE(shell.files.requests.last().directory, QFileInfo(study).path());
        QCOMPARE(shell.files.requests.last().name, QFileInfo(study).completeBaseName() + QStringLiteral(".csv"));

        // Nothing the experiment reads may be written over.
        const QByteArray before = contents(study);
        // exportResultsTo returns an optional error; a value means it refused, and the experiment
        // file must be unchanged.
        QVERIFY(shell.frame->experiments().exportResultsTo(study).has_value());
        QCOMPARE(contents(study), before);

        // A name typed without an extension under the database's type becomes a database.
        QCOMPARE(suffixOfFilter(QStringLiteral("SQLite database (*.sqlite *.sqlite3 *.db)"), "csv"), QStringLiteral("sqlite"));
        // The catch-all filter falls back to the given csv, while the database filter above yields
        // its first listed extension, sqlite.
        QCOMPARE(suffixOfFilter(QStringLiteral("*.* (*)"), "csv"), QStringLiteral("csv"));
        const QString database = dir.filePath("window.sqlite");
        QVERIFY(!shell.frame->experiments().exportResultsTo(database).has_value());
        // The export is a real database file, opening with SQLite's header string.
        QVERIFY(contents(database).startsWith("SQLite format 3"));
    }

    void aFaultyExperimentIsReportedWithItsLineAsTheCommandLineDoes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.xml");
        // The Sweep on the file's second line names the attribute TaxRat, so the expected report
        // points at path:2:.
        write(path, "<Experiment Model=\"" + example("worked.xml").toUtf8() +
                        "\">\n  <Sweep Target=\"G1/C1\" Attribute=\"TaxRat\" Values=\"0.1,0.2\"/>\n</Experiment>\n");
        const CliRun cli = cliExperiment(path, dir.filePath("cli.csv"));
        // The tool reports the problem with exit code 1 and a message on stderr.
        QCOMPARE(cli.exitCode, 1);
        // Drops surrounding whitespace and the tool's name prefix, so the rest can be matched
        // against the end of the window's message.
        const QString reason = QString::fromUtf8(cli.error).trimmed().remove(QStringLiteral("brennic-cli: "));
        QVERIFY(reason.startsWith(path + ":2:"));

        Shell shell;
        // The window refuses the file, shows exactly one message ending in the tool's reason, and
        // keeps no results.
        QVERIFY(!shell.frame->experiments().runExperimentFile(path));
        QCOMPARE(shell.messages.shown.size(), 1);
        QVERIFY2(shell.messages.shown[0].text.endsWith(reason), qPrintable(shell.messages.shown[0].text));
        QVERIFY(!shell.frame->experiments().hasResults());
        QVERIFY(!shell.frame->action(CommandId::ExportExperimentResults)->isEnabled());
    }

    void cancelLeavesTheModelTheChartAndTheResultsAsTheyWere()
    {
        QTemporaryDir dir;
        Shell shell;
        shell.openThroughDialog(example("worked.xml"));
        // The model's CSV before anything runs, to show later that the cancelled experiment left
        // the open document untouched.
        const QByteArray modelCsv = QByteArray::fromStdString(buildCsv(shell.document));
        // The dialog starts in the open model's folder; closing it runs nothing.
        shell.trigger(CommandId::RunExperiment);
        // The recorded request shows the folder the dialog opened in; with no queued answer
        // nothing runs.
        QCOMPARE(shell.files.requests.last().directory, QFileInfo(example("worked.xml")).path());
        QVERIFY(!shell.frame->experiments().hasResults());
        const QString small = example("archipelago-study.xml");
        // A small experiment finishes first, so there are results and chart lines for the
        // cancelled run to leave alone.
        QVERIFY(shell.frame->experiments().runExperimentFile(small));
        const QStringList shown = captions(*shell.frame->chartPane());

        // A hundred thousand runs, far more than are done before Cancel is clicked.
        const QString large = dir.filePath("large.xml");
        write(large, "<Experiment Model=\"" + example("worked.xml").toUtf8() +
                         "\">\n  <Sweep Target=\"G1/C1\" Attribute=\"TaxRate\" From=\"0\" To=\"1\" Step=\"0.00001\"/>\n"
                         "</Experiment>\n");
        // The progress dialog appears with no delay, so the timer can find it at once.
        LoadProgress::setShowAfterMs(0);
        bool clicked = false;
        QTimer cancel;
        cancel.setInterval(10);
        // The timer fires inside runExperimentFile's event loop; clicked makes sure the dialog's
        // push button is clicked only once.
        connect(&cancel, &QTimer::timeout, [&] {
            auto* dialog = shell.frame->findChild<QProgressDialog*>();
            if (!dialog || !dialog->isVisible() || clicked)
                return;
            if (auto* button = dialog->findChild<QPushButton*>()) {
                clicked = true;
                button->click();
            }
        });
        cancel.start();
        // A cancelled run returns false and shows no message.
        QVERIFY(!shell.frame->experiments().runExperimentFile(large));
        cancel.stop();
        QVERIFY(clicked);
        QVERIFY(shell.messages.shown.isEmpty());

        // Captions, model CSV and earlier results match their state before the cancel; exporting
        // still gives the small experiment's tool output.
        QCOMPARE(captions(*shell.frame->chartPane()), shown);
        QCOMPARE(QByteArray::fromStdString(buildCsv(shell.document)), modelCsv);
        QVERIFY(!shell.frame->experiments().busy());
        const QString exported = dir.filePath("after.csv");
        QVERIFY(!shell.frame->experiments().exportResultsTo(exported).has_value());
        QCOMPARE(contents(exported), cliExperiment(small, dir.filePath("cli.csv")).csv);
    }

    void cancelStopsTheRunsUnderWayAndLeavesTheFilesAsPromised()
    {
        // Fifty runs per core (the experiment runs on them all) of a thousand entities over
        // three hundred years: under way, not done, when Cancel is clicked as the dialog
        // first shows them running.
        QTemporaryDir dir;
        write(dir.filePath("large-model.xml"), QByteArray::fromStdString(generateModelXml({1000, 300, 1})));
        // Counts at least two cores even when hardware_concurrency reports fewer or 0; with 8
        // cores runs is 400.
        const int runs = 50 * static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
        const QString study = dir.filePath("long.xml");
        // One run per swept value, from 0.00001 to runs times 0.00001 in steps of 0.00001: for 400
        // runs the sweep ends at 0.004.
        write(study, "<Experiment Model=\"large-model.xml\">\n  <Output Series=\"Balance\" Entities=\"G0\"/>\n"
                     "  <Sweep Target=\"G0/P0\" Attribute=\"TaxRate\" From=\"0.00001\" To=\"" +
                         QByteArray::number(runs * 0.00001) + "\" Step=\"0.00001\"/>\n</Experiment>\n");
        Shell shell;
        ExperimentCommands& experiments = shell.frame->experiments();
        QStringList status;
        // Status messages are collected so the last one can be parsed for run counts.
        connect(&experiments, &ExperimentCommands::statusMessage, [&](const QString& text) { status << text; });
        LoadProgress::setShowAfterMs(0);
        bool clicked = false;
        QString stage;  // the stage at which Cancel is clicked
        QTimer cancel;
        cancel.setInterval(5);
        connect(&cancel, &QTimer::timeout, [&] {
            auto* dialog = shell.frame->findChild<QProgressDialog*>();
            // The label must start with the armed stage, so the click waits until the dialog
            // reports that stage.
            if (!dialog || !dialog->isVisible() || clicked || !dialog->labelText().startsWith(stage))
                return;
            if (auto* button = dialog->findChild<QPushButton*>()) {
                clicked = true;
                button->click();
            }
        });

        // Cancel is armed for the stage in which runExperimentFile reports runs under way.
        stage = QStringLiteral("Running: ");
        cancel.start();
        QVERIFY(!experiments.runExperimentFile(study));
        cancel.stop();
        QVERIFY(clicked);
        QVERIFY(shell.messages.shown.isEmpty());
        const QRegularExpression after(QStringLiteral("cancelled after (\\d+) of (\\d+) runs"));
        // value gives an empty string if no status arrived, and the match then fails with the
        // joined log printed.
        const QRegularExpressionMatch counted = after.match(status.value(status.size() - 1));
        QVERIFY2(counted.hasMatch(), qPrintable(status.join('|')));
        QCOMPARE(counted.captured(2).toInt(), runs);
        QVERIFY(counted.captured(1).toInt() < runs);
        // Nothing had results before, and a cancelled run adds none, so export stays disabled.
        QVERIFY(!experiments.hasResults());
        QVERIFY(!experiments.busy());
        QVERIFY(!shell.frame->action(CommandId::ExportExperimentResults)->isEnabled());

        // The same experiment runs to its end afterwards.
        QVERIFY(experiments.runExperimentFile(study));
        // The chart draws at most MaxChartRuns lines however many runs finish.
        QCOMPARE(shell.frame->chartPane()->lines().size(),
                 std::size_t(std::min(runs, ExperimentCommands::MaxChartRuns)));

        // Cancel during an export leaves the file that was there, and nothing beside it.
        const QString exported = dir.filePath("export.csv");
        // A file already at the export path, which a cancelled export must keep byte for byte.
        write(exported, "the user's own file\n");
        // The listing before the export, to show no partial or temporary file is left beside it.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        clicked = false;
        // This time Cancel waits for the export's Running and writing stage.
        stage = QStringLiteral("Running and writing");
        cancel.start();
        QVERIFY(!experiments.exportResultsTo(exported).has_value());
        cancel.stop();
        QVERIFY(clicked);
        QVERIFY(status.last().contains(QStringLiteral("export was cancelled")));
        QCOMPARE(contents(exported), QByteArray("the user's own file\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), before);
        QVERIFY(!experiments.busy());
        // An export left to finish replaces the file with CSV whose header begins with run,
        // scenario, the swept attribute and period.
        QVERIFY(!experiments.exportResultsTo(exported).has_value());
        QVERIFY(contents(exported).startsWith("run,scenario,G0/P0.TaxRate,period,"));
    }

    void aCloseAskedForDuringARunClosesTheWindowOnceTheRunEnds()
    {
        QTemporaryDir dir;
        write(dir.filePath("large-model.xml"), QByteArray::fromStdString(generateModelXml({1000, 300, 1})));
        const QString study = dir.filePath("long.xml");
        // Two hundred runs of the large model, long enough for the timer to act twice while
        // running.
        write(study, "<Experiment Model=\"large-model.xml\">\n  <Output Series=\"Balance\" Entities=\"G0\"/>\n"
                     "  <Sweep Target=\"G0/P0\" Attribute=\"TaxRate\" From=\"0.00001\" To=\"0.002\" Step=\"0.00001\"/>\n"
                     "</Experiment>\n");
        Shell shell;
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        LoadProgress::setShowAfterMs(0);
        bool asked = false, cancelled = false;
        QTimer user;
        user.setInterval(5);
        // At the first tick during running the window is asked to close and refuses; at a later
        // tick Cancel is clicked.
        connect(&user, &QTimer::timeout, [&] {
            auto* dialog = shell.frame->findChild<QProgressDialog*>();
            if (!dialog || !dialog->isVisible() || !dialog->labelText().startsWith(QStringLiteral("Running: "))) return;
            if (!asked) {
                asked = true;
                QVERIFY(!shell.frame->close());  // the run goes on
                QVERIFY(shell.frame->isVisible());
            } else if (!cancelled) {
                cancelled = true;
                if (auto* button = dialog->findChild<QPushButton*>()) button->click();
            }
        });
        user.start();
        // The return value does not matter here; only the deferred close is checked.
        shell.frame->experiments().runExperimentFile(study);
        user.stop();
        QVERIFY(asked);
        // QTRY_VERIFY keeps processing events until the window hides, since the close requested
        // during the run happens after it ends.
        QTRY_VERIFY(!shell.frame->isVisible());
    }
};

BRENNIC_TEST_SUITE(ExperimentWindowTest)
#include "ExperimentWindowTest.moc"
