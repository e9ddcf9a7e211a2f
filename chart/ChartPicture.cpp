/*
 * Writes a chart picture for the command line. It takes either every visible series or the
 * addressed ones, reports through note when only the first MaxChartLines of them are drawn, and
 * makes sure an application exists before building and writing the chart. An application it
 * creates itself lasts only for this call.
 */
#include "ChartPicture.h"

#include "ChartBuilder.h"
#include "ChartLines.h"

#include <QApplication>
#include <QChart>

#include <cstdio>
#include <memory>

std::optional<std::string> writeChartPicture(const TalvorEconomy& economy, double dataYears,
                                             const std::vector<std::string>& addresses, int width,
                                             int height, const std::string& path, std::string* note)
{
    std::vector<ChartLine> lines;
    if (addresses.empty()) {
        lines = visibleChartLines(economy);
    } else {
        auto found = addressedChartLines(economy, addresses);
        if (auto* why = std::get_if<std::string>(&found)) return "cannot draw the chart " + path + ": " + *why;
        lines = std::move(std::get<std::vector<ChartLine>>(found));
    }
    if (note) {
        note->clear();
        if (chartLinesDrawn(lines.size()) < lines.size())
            *note = path + ": the first " + std::to_string(MaxChartLines) + " of " + std::to_string(lines.size()) +
                    " series are drawn";
    }
    // The chart's items are widgets of a graphics scene, which need an application.
    std::unique_ptr<QApplication> application;
    // The application keeps argc and argv, so they are static and outlive it.
    static int argc = 1;
    static char name[] = "brennic-cli";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // The offscreen platform lets the chart be drawn with no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The toolkit's notes about its environment are not the command's to print.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Only critical and fatal messages reach stderr.
            if (type == QtCriticalMsg || type == QtFatalMsg) fprintf(stderr, "%s\n", qPrintable(text));
        });
        application = std::make_unique<QApplication>(argc, argv);
    }
    // The chart always uses a linear axis; dataYears only sets the years when there is nothing to
    // plot.
    std::unique_ptr<QChart> chart = buildChart(lines, {false, dataYears});
    std::optional<std::string> problem = writeChartFile(*chart, QSize(width, height), path);
    // The chart is released while the application it needs still exists.
    chart.reset();
    return problem;
}
