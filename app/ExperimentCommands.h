#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ChartPane;
class FileChooser;
class MessageBoxes;
class QWidget;

// Experiments in the window: Run Experiment... reads, checks and runs an experiment file
// with the experiment library on a worker thread, keeping every run's results in a
// database of its own; the chart pane then shows one line per run of a chosen series;
// Export Experiment Results... writes what `brennic-cli experiment` writes. The
// experiment runs its own copy of the model file it names, so the window's model, its
// edits and its results are never touched.
class ExperimentCommands : public QObject {
    Q_OBJECT
public:
    // Lines drawn at most: the chart shows the first runs of a larger experiment.
    static constexpr int MaxChartRuns = 200;

    ExperimentCommands(QWidget& window, FileChooser& files, MessageBoxes& messages, ChartPane& chart);
    ~ExperimentCommands() override;

    void runExperiment();
    // Runs the experiment file; on success its results replace those shown before, else
    // (a refusal, shown, or Cancel) those stay. Returns whether it completed.
    bool runExperimentFile(const QString& path);

    void exportResults();
    // Writes the results to path: SQLite when it ends in .sqlite, .sqlite3 or .db, else
    // CSV. The file is replaced only once complete. Nothing on success, else why not;
    // Cancel leaves the file as it was.
    std::optional<QString> exportResultsTo(const QString& path);

    bool hasResults() const { return current_ != nullptr; }
    // Where Run Experiment's dialog starts before any experiment has run: the open model's folder.
    void setStartFolder(std::function<QString()> folder) { startFolder_ = std::move(folder); }
    // True while an experiment or an export runs; other commands wait meanwhile.
    bool busy() const { return busy_; }

    // Plots the runs of the series at address (ENTITY@Series), or their differences from
    // the first scenario's matching runs.
    void showSeries(const QString& address, bool difference);

signals:
    void resultsChanged();
    void statusMessage(const QString& text);

private:
    struct Loaded;

    QWidget& window_;
    FileChooser& files_;
    MessageBoxes& messages_;
    ChartPane& chart_;
    std::unique_ptr<Loaded> current_;
    std::function<QString()> startFolder_;
    bool busy_ = false;
};
