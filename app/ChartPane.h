#pragma once

#include "ChartBuilder.h"
#include "ChartLines.h"

#include <QDockWidget>

#include <memory>
#include <vector>

class QChartView;
class QCheckBox;
class QLabel;
class TalvorEconomy;

// The "Chart" pane: the series made visible in the explorer, in currency against years,
// with a legend, a read-out of every line at the year under the pointer, rubber-band
// zoom with a reset, a logarithmic y option, and copy and export.
class ChartPane : public QDockWidget {
    Q_OBJECT
public:
    explicit ChartPane(QWidget* parent = nullptr);
    ~ChartPane() override;

    // Plots what the economy shows now; the zoom goes back to the whole chart.
    void refresh(const TalvorEconomy& economy, double dataYears);

    const std::vector<ChartLine>& lines() const { return lines_; }
    QChart* chart() const;
    QChartView* chartView() const { return view_; }
    QLabel* readout() const { return readout_; }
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();

    std::vector<ChartLine> lines_;
    ChartOptions options_;
    QChartView* view_ = nullptr;
    QCheckBox* log_ = nullptr;
    QLabel* readout_ = nullptr;
};
