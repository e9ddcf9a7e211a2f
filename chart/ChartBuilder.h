#pragma once

#include "ChartLines.h"

#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QChart;
class QImage;

struct ChartOptions {
    bool logarithmic = false;   // y on a log scale; amounts at or below 0 are left out
    double dataYears = 0;       // x range when there is nothing to plot
};

// The chart of lines: years across, amounts up with thousands separators, a legend
// naming each line's entity and series in its colour, an entity's lines told apart by
// dash pattern; the first MaxChartLines lines only. Numbers are formatted the same whatever
// the user's locale.
std::unique_ptr<QChart> buildChart(const std::vector<ChartLine>& lines, const ChartOptions& options);

// The chart drawn at size pixels (times the pixel ratio), on white.
QImage chartImage(QChart& chart, QSize size, double pixelRatio = 1.0);
// The chart as the bytes of an SVG file of that size.
QByteArray chartSvg(QChart& chart, QSize size);

// Writes the chart to path as PNG or SVG, chosen by the path's extension (".png", ".svg",
// any case); nothing on success, else one line naming the file and the reason. The file
// is replaced whole or left as it was.
std::optional<std::string> writeChartFile(QChart& chart, QSize size, const std::string& path);
