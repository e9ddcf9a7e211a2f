/*
 * Runs experiment files from the desktop window, then charts and exports their results.
 * runExperimentFile reads, loads, checks and runs an experiment on a background worker into an
 * SQLite file in a temporary folder, and only on success replaces current_, the Loaded record that
 * exports and charts read. exportResultsTo runs the same experiment again with the command line's
 * writers into a chosen file. showSeries, requested by the chart pane, reads one recorded series
 * over the runs from the temporary database and turns each run into a coloured, dashed chart line.
 * busy_ keeps a second run or export from starting while one is under way.
 */
#include "ExperimentCommands.h"

#include "BackgroundWork.h"
#include "ChartPane.h"
#include "ExperimentCheck.h"
#include "ExperimentReader.h"
#include "ExperimentResults.h"
#include "ExperimentRunner.h"
#include "FileChooser.h"
#include "MessageBoxes.h"
#include "ModelAddress.h"
#include "ModelText.h"
#include "NumberFormat.h"
#include "OutputPaths.h"
#include "RunGrid.h"
#include "SqliteSeries.h"
#include "Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <sstream>
#include <thread>

namespace {

std::string narrow(const QString& path)
{
    return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString();
}

// The files an experiment reads, which nothing it writes may replace.
std::vector<ReadInput> inputsOf(const Experiment& experiment)
{
    // The experiment and model files are always inputs; the design file only when the experiment
    // names one.
    std::vector<ReadInput> inputs{{experiment.path, "the experiment file", "the experiment"},
                                  {experiment.modelPath, "the model file", "the model"}};
    if (!experiment.design.path.empty())
        inputs.push_back({experiment.design.path, "the design file", "the design"});
    return inputs;
}

bool namesDatabase(const QString& path)
{
    // The suffix is compared lower-cased, so Results.DB counts as a database.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("sqlite") || suffix == QLatin1String("sqlite3") || suffix == QLatin1String("db");
}

ExperimentSettings settingsFor(WorkProgress& progress, const std::string& commandLine)
{
    ExperimentSettings settings;
    // hardware_concurrency() may report 0, so at least one job runs.
    settings.jobs = std::max(1u, std::thread::hardware_concurrency());
    settings.programVersion = brennicVersionText();
    settings.commandLine = commandLine;
    // Reports progress and tells the runner to stop once the dialog was cancelled.
    settings.keepGoing = [&progress](std::uint64_t done, std::uint64_t total) {
        progress.setCount(done, total);
        return !progress.cancelled();
    };
    // Cancel stops the runs under way too, at the end of their period.
    settings.cancel = &progress.cancelFlag();
    return settings;
}

}

// Everything one finished experiment leaves behind; the temporary folder holds the database file
// and is removed with it, so replacing current_ deletes the previous results.
struct ExperimentCommands::Loaded {
    Experiment experiment;
    std::unique_ptr<ExperimentModel> model;
    std::unique_ptr<RunGrid> grid;
    QTemporaryDir folder;
    std::string database;
    // The series the experiment recorded, by entity (in the results' order) and name.
    std::vector<std::pair<std::size_t, std::string>> recorded;
};

ExperimentCommands::ExperimentCommands(QWidget& window, FileChooser& files, MessageBoxes& messages, ChartPane& chart)
    : window_(window), files_(files), messages_(messages), chart_(chart)
{
    connect(&chart_, &ChartPane::experimentSeriesRequested, this, &ExperimentCommands::showSeries);
}

ExperimentCommands::~ExperimentCommands() = default;

void ExperimentCommands::runExperiment()
{
    if (busy_)
        return;
    // Starts in the last experiment's folder, else in the folder startFolder_ gives, else wherever
    // the dialog chooses.
    const QString start = current_       ? QFileInfo(QString::fromStdString(current_->experiment.path)).path()
                          : startFolder_ ? startFolder_()
                                         : QString();
    const QString path = files_.openFile(&window_, {tr("Run Experiment"), {tr("Experiment (*.xml)"), tr("*.* (*)")},
                                                    QStringLiteral("xml"), start});
    if (!path.isEmpty())
        runExperimentFile(path);
}

bool ExperimentCommands::runExperimentFile(const QString& path)
{
    if (busy_)
        return false;
    // busy_ spans the whole background run and is cleared before any message is shown.
    busy_ = true;
    auto loaded = std::make_unique<Loaded>();
    WorkProgress progress;
    std::optional<std::string> failure;
    // Without a folder for the database nothing runs, and the error is shown as a failure.
    if (!loaded->folder.isValid()) {
        failure = "cannot make a folder for the results: " + loaded->folder.errorString().toStdString();
    } else {
        loaded->database = narrow(loaded->folder.filePath(QStringLiteral("results.sqlite")));
        const std::string file = narrow(path);
        Loaded& into = *loaded;
        failure = runInBackground(&window_, tr("Run Experiment"), progress, [&](WorkProgress& work) -> std::optional<std::string> {
            // Every check the command line makes, in its order and with its words.
            work.setStage(tr("Reading the experiment"));
            auto read = readExperiment(file);
            // Each stage returns its reason as text, so the first check that fails ends the work
            // with the command line's wording.
            if (auto* reason = std::get_if<std::string>(&read))
                return *reason;
            into.experiment = std::move(std::get<Experiment>(read));
            if (work.cancelled())
                return ExperimentStopped;
            work.setStage(tr("Loading the model"));
            std::string problem;
            into.model = loadExperimentModel(into.experiment.modelPath, problem);
            if (!into.model)
                return into.experiment.path + ":" + std::to_string(into.experiment.modelLine) + ": " + problem;
            if (work.cancelled())
                return ExperimentStopped;
            work.setStage(tr("Checking the experiment"));
            if (auto refused = checkExperiment(into.experiment, *into.model))
                return refused;
            into.grid = std::make_unique<RunGrid>(into.experiment);
            work.setStage(tr("Running"));
            // The total is the grid's run count, known before any run starts.
            work.setCount(0, into.grid->runCount());
            ExperimentSettings settings = settingsFor(work, "brennic: Run Experiment... " + file);
            settings.db = into.database;
            // The runner's text output is discarded; only its returned failure is shown.
            std::ostringstream quiet;
            return ::runExperiment(into.experiment, *into.model, settings, quiet, quiet);
        });
    }
    busy_ = false;
    // A cancel is checked before any failure, so its reason is not shown; loaded and its temporary
    // folder are thrown away and current_ stays as it was.
    if (progress.cancelled()) {
        emit statusMessage(progress.total() > 0
                               ? tr("The experiment was cancelled after %1 of %2 runs; the results are as they were.")
                                     .arg(progress.done())
                                     .arg(progress.total())
                               : tr("The experiment was cancelled; the results are as they were."));
        return false;
    }
    if (failure) {
        messages_.warn(&window_, tr("Brennic"),
                       tr("The experiment could not be run.\n%1").arg(displayText(*failure)));
        return false;
    }
    const ResultLayout layout(loaded->experiment, *loaded->model);
    // The recorded list keeps each non-flow entity and series pair once, in the order of the
    // layout's rows.
    for (const OutputRow& row : layout.rows()) {
        const std::pair<std::size_t, std::string> key{row.entity, row.series};
        if (!row.flow && std::find(loaded->recorded.begin(), loaded->recorded.end(), key) == loaded->recorded.end())
            loaded->recorded.push_back(key);
    }
    current_ = std::move(loaded);
    QStringList series;
    for (const auto& [entity, name] : current_->recorded)
        series << displayText(formatAddress(SeriesAddress{current_->model->entities()[entity].name, name}));
    emit resultsChanged();
    emit statusMessage(tr("The experiment ran %1 runs.").arg(current_->grid->runCount()));
    chart_.show();
    chart_.setExperiment(displayText(current_->experiment.name.empty() ? narrow(QFileInfo(path).fileName())
                                                                       : current_->experiment.name),
                         series, current_->experiment.scenarios.size() > 1);
    return true;
}

void ExperimentCommands::exportResults()
{
    if (busy_ || !current_)
        return;
    // Offers a CSV name beside the experiment file, with SQLite as the other filter.
    const QString path = files_.saveFile(
        &window_, saveRequestBeside(QString::fromStdString(current_->experiment.path),
                                    {tr("Export Experiment Results"),
                                     {tr("CSV (*.csv)"), tr("SQLite database (*.sqlite *.sqlite3 *.db)")},
                                     QStringLiteral("csv")}));
    if (path.isEmpty())
        return;
    if (const auto problem = exportResultsTo(path))
        messages_.warn(&window_, tr("Brennic"), tr("Could not export %1.\n%2").arg(QDir::toNativeSeparators(path), *problem));
}

std::optional<QString> ExperimentCommands::exportResultsTo(const QString& path)
{
    if (busy_ || !current_)
        return tr("There are no experiment results to export.");
    const std::string file = narrow(path);
    const bool database = namesDatabase(path);
    // Refuses any output that would replace an input, naming it by --db or --out as the command
    // line would.
    if (auto clash = checkOutputPaths(inputsOf(current_->experiment), {{database ? "--db" : "--out", file}}))
        return displayText(*clash);
    // The runs are repeated rather than the temporary database copied, so the file comes from the
    // same writers as the command line.
    busy_ = true;
    WorkProgress progress;
    Loaded& from = *current_;
    // The same runs again, written by the command line's own writers: the file is what
    // `brennic-cli experiment` writes, and appears only once complete.
    const std::optional<std::string> failure =
        runInBackground(&window_, tr("Export Experiment Results"), progress, [&](WorkProgress& work) {
            work.setStage(tr("Running and writing"));
            ExperimentSettings settings =
                settingsFor(work, "brennic: Export Experiment Results... " + from.experiment.path + " to " + file);
            (database ? settings.db : settings.out) = file;
            std::ostringstream quiet;
            return ::runExperiment(from.experiment, *from.model, settings, quiet, quiet);
        });
    busy_ = false;
    // A cancel is not an error for the caller; only the status bar reports it.
    if (progress.cancelled()) {
        emit statusMessage(tr("The export was cancelled; %1 is as it was.").arg(QDir::toNativeSeparators(path)));
        return std::nullopt;
    }
    if (failure)
        return displayText(*failure);
    emit statusMessage(tr("Exported %1").arg(QDir::toNativeSeparators(path)));
    return std::nullopt;
}

void ExperimentCommands::showSeries(const QString& address, bool difference)
{
    if (!current_)
        return;
    if (address.isEmpty()) {
        // An empty address gets an explanation that depends on whether anything was recorded.
        chart_.showExperimentProblem(current_->recorded.empty()
                                         ? tr("The experiment recorded no series of an entity.")
                                         : tr("Choose a series, or type one as ENTITY@Series."));
        return;
    }
    // The list shows names as text; their bytes are those of the addresses it was made of.
    std::string text = address.toStdString();
    // When no list entry matches, the text is parsed as typed; when several match, the last one
    // wins.
    for (const auto& [entity, name] : current_->recorded) {
        const std::string raw = formatAddress(SeriesAddress{current_->model->entities()[entity].name, name});
        if (displayText(raw) == address)
            text = raw;
    }
    const AddressParse<SeriesAddress> parsed = parseSeriesAddress(text);
    if (const auto* why = std::get_if<std::string>(&parsed)) {
        chart_.showExperimentProblem(displayText(*why));
        return;
    }
    const SeriesAddress& wanted = std::get<SeriesAddress>(parsed);
    const std::vector<ModelEntity>& entities = current_->model->entities();
    const auto recorded = std::find_if(current_->recorded.begin(), current_->recorded.end(), [&](const auto& row) {
        return entities[row.first].name == wanted.entity && row.second == wanted.series;
    });
    if (recorded == current_->recorded.end()) {
        chart_.showExperimentProblem(tr("The experiment did not record %1; its Output names the series it records.")
                                         .arg(displayText(text)));
        return;
    }
    const RunGrid& grid = *current_->grid;
    std::vector<RunSeries> runs;
    try {
        // At most MaxChartRuns runs are read; a read error is shown in the pane instead of a
        // chart.
        runs = readSeriesOverRuns(current_->database, entities[recorded->first], recorded->second, MaxChartRuns);
    } catch (const std::exception& error) {
        chart_.showExperimentProblem(displayText(error.what()));
        return;
    }
    // Runs by number, for finding each run's baseline when differences are drawn.
    std::map<std::uint64_t, const RunSeries*> byRun;
    for (const RunSeries& run : runs)
        byRun[run.run] = &run;

    std::vector<std::string> parameterNames;
    for (const StartValue& parameter : grid.parameters())
        parameterNames.push_back(formatAddress(parameter));
    std::vector<ChartLine> lines;
    for (const RunSeries& run : runs) {
        ChartLine line;
        line.entity = formatAddress(wanted.entity);
        line.series = wanted.series;
        const std::size_t scenario = grid.scenarioOf(run.run);
        // A caption reads like "run 3: Base, A@x=0.5": run number, scenario name, then each
        // parameter at six significant digits.
        line.caption = "run " + std::to_string(run.run) + ": " + current_->experiment.scenarios[scenario].name;
        const std::vector<double> values = grid.parameterValues(run.run);
        for (std::size_t k = 0; k < values.size(); ++k)
            line.caption += ", " + parameterNames[k] + "=" + formatGeneral6(values[k]);
        // Runs apart by their parameters' colour, scenarios by dash pattern: the same point
        // of the sweep has the same colour in every scenario.
        const uint8_t* colour = ChartPalette[(grid.baselineOf(run.run) - 1) % std::size(ChartPalette)];
        line.r = colour[0], line.g = colour[1], line.b = colour[2];
        line.dash = static_cast<int>(scenario);
        // As the delta column of the results: this run less the first scenario's run with
        // the same parameters, period by period, where that run has the period.
        const auto base = byRun.find(grid.baselineOf(run.run));
        for (std::size_t i = 0; i < run.years.size(); ++i) {
            double value = run.values[i];
            if (difference) {
                // Periods are skipped when the baseline run was not read or has no such period.
                if (base == byRun.end() || i >= base->second->values.size())
                    continue;
                value -= base->second->values[i];
            }
            // Non-finite years or values are left out instead of drawn.
            if (!std::isfinite(run.years[i]) || !std::isfinite(value))
                continue;
            line.years.push_back(run.years[i]);
            line.values.push_back(value);
        }
        lines.push_back(std::move(line));
    }
    QString note = difference ? tr("%1 of each run less the first scenario's run with the same parameters.")
                                    .arg(displayText(text))
                              : QString();
    // trimmed() removes the leading space when there is no difference note.
    if (grid.runCount() > static_cast<std::uint64_t>(MaxChartRuns))
        note = (note + QLatin1Char(' ') + tr("The first %1 of %2 runs are drawn.").arg(MaxChartRuns).arg(grid.runCount()))
                   .trimmed();
    chart_.showExperimentLines(std::move(lines), note);
}
