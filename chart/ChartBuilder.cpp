/*
 * Turns chart lines into a Qt chart and writes that chart out as a picture. buildChart makes one
 * QLineSeries for each drawn line, styled by penFor. It sizes both axes from the points it
 * actually keeps, and decimalsFor picks how many decimals the tick labels need. chartImage and
 * chartSvg both draw through paintChart, which briefly moves the chart into a scene of its own and
 * then puts it back, so one built chart can be drawn any number of times. writeChartFile picks PNG
 * or SVG from the path and writes the file through writeFileAtomically.
 */
#include "ChartBuilder.h"

#include "FileOutput.h"
#include "Version.h"

#include <QBuffer>
#include <QChart>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QLogValueAxis>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// When there are more lines than this, the legend is hidden altogether.
constexpr std::size_t MaxLegendEntries = 60;

// The lines of one entity: solid first, then dash patterns that stay apart at 2 pixels.
QPen penFor(const ChartLine& line)
{
    QPen pen(QColor(line.r, line.g, line.b));
    pen.setWidthF(2.0);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine};
    const int n = static_cast<int>(std::size(styles));
    pen.setStyle(styles[line.dash % n]);
    if (line.dash >= n) {
        // Past the named styles, longer dashes with as many dots as rounds.
        QList<qreal> pattern{8, 3};
        // The number of dots is dash / 5: dash 7 gives one dot, so the pattern is 8,3,1,3, and
        // dash 10 gives 8,3,1,3,1,3.
        for (int k = 0; k < line.dash / n; ++k) pattern << 1 << 3;
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Decimals that tell ticks interval apart.
int decimalsFor(double interval)
{
    // Zero, negative, NaN and infinite intervals all get no decimals.
    if (!(interval > 0) || !std::isfinite(interval)) return 0;
    // An interval of 0.25 gives ceil(0.602) = 1 decimal, 0.05 gives 2, and 10 gives -1, clamped to
    // 0. The small epsilon keeps an exact power such as 0.1 at 1 decimal when log10 comes out a
    // hair high.
    return std::clamp(static_cast<int>(std::ceil(-std::log10(interval) - 1e-9)), 0, 6);
}

}  // namespace

std::unique_ptr<QChart> buildChart(const std::vector<ChartLine>& lines, const ChartOptions& options)
{
    auto chart = std::make_unique<QChart>();
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // One entry a row at the side: names stay whole. Past a screenful it says nothing.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setVisible(lines.size() <= MaxLegendEntries);
    chart->legend()->setShowToolTips(true);
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);

    // The ranges start inverted so that the first kept point sets them. If no point is kept they
    // stay inverted, which the checks after the loop catch.
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
    double yMin = xMin, yMax = -xMin;
    for (std::size_t k = 0; k < chartLinesDrawn(lines.size()); ++k) {
        const ChartLine& line = lines[k];
        auto* series = new QLineSeries(chart.get());
        series->setName(QString::fromStdString(line.label()));
        series->setPen(penFor(line));
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(line.years.size()));
        for (std::size_t i = 0; i < line.years.size(); ++i) {
            const double y = line.values[i];
            // On a log axis, values at or below zero are dropped, so they never widen the range.
            if (options.logarithmic && !(y > 0)) continue;
            points.append({line.years[i], y});
            xMin = std::min(xMin, line.years[i]);
            xMax = std::max(xMax, line.years[i]);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
        series->replace(points);
        chart->addSeries(series);
    }

    // With no points, the years run from 0 to dataYears, or to 1 when dataYears is not a positive
    // finite number.
    if (!(xMin <= xMax)) {
        xMin = 0;
        xMax = options.dataYears > 0 && std::isfinite(options.dataYears) ? options.dataYears : 1;
    }
    // A single year is widened to a one-year span, so the axis never gets an empty range.
    if (xMin == xMax) xMax = xMin + 1;
    auto* years = new QValueAxis(chart.get());
    years->setTitleText(QStringLiteral("Years"));
    years->setRange(xMin, xMax);
    years->applyNiceNumbers();
    // The span is taken after applyNiceNumbers, which may widen it: under one year (0 to 0.6 gives
    // 1 decimal) the labels use "%.1f", otherwise "%.0f".
    years->setLabelFormat(QStringLiteral("%.%1f").arg(decimalsFor(years->max() - years->min()) > 0 ? 1 : 0));
    chart->addAxis(years, Qt::AlignBottom);

    QAbstractAxis* amounts = nullptr;
    if (options.logarithmic) {
        auto* log = new QLogValueAxis(chart.get());
        log->setBase(10);
        // The range is rounded out to whole decades: 3 to 450 becomes 1 to 1000. A flat line at
        // 100 gets an extra decade, 100 to 1000. With no positive point the range is 1 to 10.
        if (yMin <= yMax) log->setRange(std::pow(10, std::floor(std::log10(yMin))), std::pow(10, std::ceil(std::log10(yMax)) + (yMin == yMax)));
        else log->setRange(1, 10);
        log->setLabelFormat(QStringLiteral("%.6g"));
        // Eight minor ticks mark 2 through 9 within each decade.
        log->setMinorTickCount(8);
        amounts = log;
    } else {
        auto* linear = new QValueAxis(chart.get());
        // No points gives 0 to 1; a flat line is widened by 1 on each side.
        if (!(yMin <= yMax)) yMin = 0, yMax = 1;
        if (yMin == yMax) yMin -= 1, yMax += 1;
        linear->setRange(yMin, yMax);
        linear->applyNiceNumbers();
        // The spacing between ticks after nicening: 0 to 1000 with 6 ticks gives 200, so no
        // decimals. max(1, …) avoids dividing by zero when there is one tick or none.
        const double interval = (linear->max() - linear->min()) / std::max(1, linear->tickCount() - 1);
        linear->setLabelFormat(QStringLiteral("%.%1f").arg(decimalsFor(interval)));
        amounts = linear;
    }
    amounts->setTitleText(QStringLiteral("Amount"));
    chart->addAxis(amounts, Qt::AlignLeft);
    // The axes are already added to the chart, as attachAxis expects, and every series is tied to
    // both of them.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(years);
        series->attachAxis(amounts);
    }
    return chart;
}

namespace {

// Draws the chart alone, laid out at size, into painter's device.
void paintChart(QChart& chart, QSize size, QPainter& painter)
{
    QGraphicsScene scene;
    // A chart shown in a view belongs to that view's scene; it is taken out so it can be laid out
    // at the requested size, then returned at its old size.
    QGraphicsScene* before = chart.scene();
    if (before) before->removeItem(&chart);
    const QSizeF oldSize = chart.size();
    scene.addItem(&chart);
    chart.resize(size);
    scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), scene.sceneRect());
    // Without this removal, the local scene's destructor would delete the chart. A chart that had
    // no scene before is left with none.
    scene.removeItem(&chart);
    if (before) {
        before->addItem(&chart);
        chart.resize(oldSize);
    }
}

}  // namespace

QImage chartImage(QChart& chart, QSize size, double pixelRatio)
{
    // The buffer is size × pixelRatio pixels, and the painter works in the logical size. The fill
    // makes the background white rather than whatever the new buffer held.
    QImage image(size * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChart(chart, size, painter);
    // Ending the painter finishes all drawing before the image is returned.
    painter.end();
    return image;
}

QByteArray chartSvg(QChart& chart, QSize size)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // A view box equal to the size makes one SVG unit one pixel of the layout.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(QStringLiteral("Brennic chart"));
    svg.setDescription(QStringLiteral("Drawn by ") + QString::fromStdString(brennicVersionText()));
    QPainter painter(&svg);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChart(chart, size, painter);
    // Ending the painter completes the SVG document, so the buffer holds a whole file when it is
    // read.
    painter.end();
    return buffer.data();
}

std::optional<std::string> writeChartFile(QChart& chart, QSize size, const std::string& path)
{
    // The extension is compared on a lowercased copy, so ".PNG" and ".Svg" both match.
    const QString lower = QString::fromStdString(path).toLower();
    QByteArray bytes;
    if (lower.endsWith(QStringLiteral(".svg"))) {
        bytes = chartSvg(chart, size);
    } else if (lower.endsWith(QStringLiteral(".png"))) {
        // The buffer writes straight into bytes, which then go to the file like the SVG bytes do.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage image = chartImage(chart, size);
        // Qt writes each text key as a PNG tEXt chunk, as the view's pictures carry one.
        image.setText(QStringLiteral("Software"), QString::fromStdString(brennicVersionText()));
        if (!image.save(&buffer, "PNG"))
            return "cannot write the chart " + path + ": the picture could not be encoded";
    } else {
        return "cannot write the chart " + path + ": the name must end in .png or .svg";
    }
    // Whatever writeFileAtomically reports is returned unchanged.
    return writeFileAtomically(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
