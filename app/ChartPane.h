#pragma once

#include "ChartBuilder.h"
#include "ChartLines.h"

#include <QDockWidget>

#include <memory>
#include <vector>

class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QScrollArea;
class TalvorEconomy;

// The "Chart" pane: the series made visible in the explorer, in currency against years,
// with a legend, a read-out of every line at the year under the pointer, rubber-band
// zoom with a reset, a logarithmic y option, and copy and export.
class ChartPane : public QDockWidget {
    Q_OBJECT
public:
    explicit ChartPane(QWidget* parent = nullptr);
    ~ChartPane() override;

    // Takes what the economy shows now, and plots it unless the pane shows an
    // experiment's runs; the zoom goes back to the whole chart.
    void refresh(const TalvorEconomy& economy, double dataYears);

    // An experiment's results are at hand: the series picker lists the series it
    // recorded (as addresses, ENTITY@Series; others can be typed), and the pane switches
    // to its runs and asks for the first series' lines.
    void setExperiment(const QString& name, const QStringList& series, bool differenceAllowed);
    // Plots lines of the experiment's runs, with a note under the chart.
    void showExperimentLines(std::vector<ChartLine> lines, const QString& note);
    // A note in place of the lines: why the series asked for cannot be drawn.
    void showExperimentProblem(const QString& text);
    bool showsExperiment() const;
    // Back to the series ticked in the explorer.
    void showModelSeries();
    QComboBox* source() const { return source_; }
    QComboBox* experimentSeries() const { return series_; }
    QCheckBox* experimentDifference() const { return difference_; }

    const std::vector<ChartLine>& lines() const { return lines_; }
    QChart* chart() const;
    QChartView* chartView() const { return view_; }
    QLabel* readout() const { return readout_; }
    // The readout's room under the chart: a few lines, scrolled when it holds more.
    QScrollArea* readoutArea() const { return readoutArea_; }
    bool logarithmic() const { return options_.logarithmic; }
    void setLogarithmic(bool on);

    // The readings of every line at year, shown under the chart.
    void showReadingsAt(double year);
    // Back to the whole chart after a rubber-band zoom.
    void resetZoom();
    // The chart as shown, on the clipboard.
    void copyToClipboard();
    // A fresh chart of the same lines at size, for pictures.
    std::unique_ptr<QChart> chartForPicture() const;

signals:
    void exportRequested();
    // The experiment's runs of the series at address, or each run's difference from the
    // first scenario's run with the same parameters.
    void experimentSeriesRequested(const QString& address, bool difference);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void requestExperimentSeries();
    // What the readout says when the pointer reads nothing: the note, and how many of the
    // lines are drawn when not all of them are.
    QString restingText() const;

    static constexpr int ReadoutLines = 3;

    std::vector<ChartLine> lines_;
    std::vector<ChartLine> modelLines_;
    double modelDataYears_ = 0;
    QString note_;
    QComboBox* source_ = nullptr;
    QComboBox* series_ = nullptr;
    QCheckBox* difference_ = nullptr;
    QWidget* experimentRow_ = nullptr;
    bool hasExperiment_ = false;
    ChartOptions options_;
    QChartView* view_ = nullptr;
    QCheckBox* log_ = nullptr;
    QLabel* readout_ = nullptr;
    QScrollArea* readoutArea_ = nullptr;
};
