/*
 * Checks the chart layer from document to picture. addressedChartLines and visibleChartLines turn
 * an opened document into ChartLine values, chartReadings, readingText and readingsText read those
 * lines at a year, and buildChart turns them into a QChart. The command-line tool is built
 * separately and is run as a child process to draw PNG and SVG files. The helpers at the top open
 * a shipped example through onNewDocument and then open, read a whole file, and run the tool with
 * a bounded wait. Tests that build their own model write its XML into a temporary directory first.
 * Only the last test makes a QApplication, set to the offscreen platform, before it builds a
 * chart.
 */
#include "CBrennicDoc.h"
#include "ChartBuilder.h"
#include "ChartLines.h"
#include "ChartPicture.h"
#include "Version.h"

#include <QApplication>
#include <QChart>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <memory>

namespace {

// Opens a shipped example from the BRENNIC_EXAMPLES folder into a fresh document, calling
// onNewDocument before open. A failed open is only reported through EXPECT_TRUE with the loader's
// message, and the document is still returned, so the caller goes on with whatever was loaded.
std::unique_ptr<CBrennicDoc> opened(const char* example)
{
    auto doc = std::make_unique<CBrennicDoc>();
    doc->onNewDocument();
    const auto outcome = doc->open(std::string(BRENNIC_EXAMPLES) + "/" + example);
    EXPECT_TRUE(outcome.ok) << outcome.message;
    return doc;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing output compares unequal
    // to any non-empty expected bytes instead of failing here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Exit code and standard error of one run of the command-line tool; standard output is not kept.
struct CliRun {
    int code = -1;
    QString err;
};

CliRun cli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(BRENNIC_CLI), arguments);
    // Waits at most 120000 ms, which is two minutes. The wait's result is not checked, and the
    // exit code and stderr are read whatever it returned.
    process.waitForFinished(120000);
    // Standard error is decoded as UTF-8 so messages can be searched with QString::contains.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

TEST(ChartLines, addressesNameEntitiesSeriesAndLinkFlowsInTheirOrder)
{
    const auto opening = opened("worked.xml");
    const CBrennicDoc& doc = *opening;
    // An address is an entity path, then '@', then a series name. A link flow such as Welfare is
    // addressed the same way as a series, and the lines come back in the order asked for, not in
    // document order.
    auto found = addressedChartLines(doc, {"G1/P1@Income", "G1@Balance", "G1@Welfare", "G1/P1@Balance"});
    ASSERT_TRUE(std::holds_alternative<std::vector<ChartLine>>(found)) << std::get<std::string>(found);
    const auto& lines = std::get<std::vector<ChartLine>>(found);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].label(), "G1/P1 Income");
    EXPECT_EQ(lines[1].label(), "G1 Balance");
    EXPECT_EQ(lines[2].label(), "G1 Welfare");
    // An entity's lines are numbered in the order asked, for their dash patterns.
    EXPECT_EQ(lines[0].dash, 0);
    // G1/P1@Balance is P1's second line in the request, after Income, so its dash is 1. G1@Welfare
    // is G1's second line, after Balance, so it also gets 1.
    EXPECT_EQ(lines[3].dash, 1);
    EXPECT_EQ(lines[2].dash, 1);
    // Welfare is read from the flow of G1's first link, so a link's values are reached through the
    // government's Links and not through its Data.Series.
    const auto& welfare = doc.governments.at("G1").Links.at(0).Flow.Values;
    EXPECT_EQ(lines[2].values, welfare);
    EXPECT_EQ(lines[1].values, doc.governments.at("G1").Data.Series.at("Balance").Values);
    // Each line carries the document's time axis as its years.
    EXPECT_EQ(lines[1].years, doc.TimeAxis);

    // Failures come back as the string alternative and name what was not found: the entity G9
    // here, and the quoted series name below.
    auto missing = addressedChartLines(doc, {"G9@Balance"});
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_NE(std::get<std::string>(missing).find("G9"), std::string::npos);
    auto noSeries = addressedChartLines(doc, {"G1/C1@Nothing"});
    ASSERT_TRUE(std::holds_alternative<std::string>(noSeries));
    EXPECT_NE(std::get<std::string>(noSeries).find("\"Nothing\""), std::string::npos);
    // An address with no '@' series part is refused too.
    EXPECT_TRUE(std::holds_alternative<std::string>(addressedChartLines(doc, {"G1/C1"})));
}

TEST(ChartLines, visibleLinesAreWhatTheTimeGraphPlotsInTheirOwnColours)
{
    const auto opening = opened("worked.xml");
    CBrennicDoc& doc = *opening;
    std::vector<std::string> labels;
    for (const ChartLine& line : visibleChartLines(doc)) labels.push_back(line.label());
    // With the example as loaded, the time graph shows one Balance line for each of G1, C1 and P1.
    EXPECT_EQ(labels, (std::vector<std::string>{"G1 Balance", "G1/C1 Balance", "G1/P1 Balance"}));

    TalvorEntity& p1 = doc.producers.at("G1").at("P1");
    // Showing P1's Income adds a second P1 line and hiding G1 drops G1's line. The list becomes
    // C1, then P1's two lines with dashes 0 and 1.
    doc.showSeries(p1.Data.Series.at("Income"), true);
    doc.governments.at("G1").Visible = false;
    const std::vector<ChartLine> lines = visibleChartLines(doc);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].label(), "G1/P1 Balance");
    EXPECT_EQ(lines[1].dash, 0);
    EXPECT_EQ(lines[2].label(), "G1/P1 Income");
    EXPECT_EQ(lines[2].dash, 1);
    // The worked example gives C1 and P1 no colour: on the chart's white the first keeps its
    // black, and the other's lines, both of them, take the palette's first colour.
    EXPECT_EQ(lines[0].label(), "G1/C1 Balance");
    EXPECT_EQ(lines[0].r, 0);
    EXPECT_EQ(lines[0].g, 0);
    // Both P1 lines are checked on all three channels, because they share their entity's colour.
    for (const ChartLine* p1Line : {&lines[1], &lines[2]}) {
        EXPECT_EQ(p1Line->r, ChartPalette[0][0]);
        EXPECT_EQ(p1Line->g, ChartPalette[0][1]);
        EXPECT_EQ(p1Line->b, ChartPalette[0][2]);
    }
}

// A model that gives its entities no colours, or the same one, still has lines a reader can
// tell apart; the colours a model does give are kept, and none is given to another entity.
TEST(ChartLines, entitiesOfOneColourAreGivenColoursNoOtherLineHas)
{
    // The model is written into a temporary directory and opened from there. Thirty uncoloured
    // consumers under G, two coloured ones and G itself give 33 Balance lines.
    QTemporaryDir dir;
    QString text = QStringLiteral("<Settings DataYears=\"3\">\n  <Entity Name=\"G\" Type=\"Government\"/>\n");
    // Consumers C0 to C29 have no R, G or B attributes, so every one of them needs a colour to be
    // chosen.
    for (int k = 0; k < 30; ++k)
        text += QStringLiteral("  <Entity Name=\"C%1\" Type=\"Consumer\" GovName=\"G\" Count=\"1\"/>\n").arg(k);
    // The palette's first and second colours, given by the model to the last two.
    text += QStringLiteral("  <Entity Name=\"X\" Type=\"Consumer\" GovName=\"G\" R=\"31\" G=\"119\" B=\"180\"/>\n"
                           "  <Entity Name=\"Y\" Type=\"Consumer\" GovName=\"G\" R=\"255\" G=\"127\" B=\"14\"/>\n"
                           "</Settings>\n");
    const QString path = dir.filePath(QStringLiteral("plain.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    file.close();
    CBrennicDoc doc;
    doc.onNewDocument();
    const auto outcome = doc.open(path.toStdString());
    ASSERT_TRUE(outcome.ok) << outcome.message;

    // 33 lines: G, plus C0 to C29, plus X and Y.
    const std::vector<ChartLine> lines = visibleChartLines(doc);
    ASSERT_EQ(lines.size(), 33u);
    // A set of RGB triples. If two lines shared a colour, the set would be smaller than the line
    // count.
    std::set<std::array<int, 3>> colours;
    for (const ChartLine& line : lines) colours.insert({line.r, line.g, line.b});
    EXPECT_EQ(colours.size(), lines.size()) << "every entity's Balance in a colour of its own";
    EXPECT_TRUE(colours.count({0, 0, 0})) << "the first black entity keeps its black";
    // X keeps the colour its file gives. Since the set check above passed, no uncoloured consumer
    // was also given that colour.
    const auto x = std::find_if(lines.begin(), lines.end(), [](const ChartLine& l) { return l.entity == "G/X"; });
    ASSERT_NE(x, lines.end());
    EXPECT_EQ((std::array<int, 3>{x->r, x->g, x->b}), (std::array<int, 3>{31, 119, 180}));

    // The command line's chart of chosen series is coloured by the same rule.
    const auto chosen = addressedChartLines(doc, {"G/C1@Balance", "G/C2@Balance", "G/C1@Count"});
    ASSERT_TRUE(std::holds_alternative<std::vector<ChartLine>>(chosen));
    const auto& three = std::get<std::vector<ChartLine>>(chosen);
    EXPECT_EQ((std::array<int, 3>{three[0].r, three[0].g, three[0].b}), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{three[1].r, three[1].g, three[1].b}),
              (std::array<int, 3>{ChartPalette[0][0], ChartPalette[0][1], ChartPalette[0][2]}));
    EXPECT_EQ(three[2].r + three[2].g + three[2].b, 0) << "an entity's own lines share its colour";
}

TEST(ChartLines, readingsTakeTheNearestPeriodAndAmountsReadWithSeparators)
{
    ChartLine line;
    line.entity = "N/F";
    line.series = "Balance";
    // Quarter-year periods. A reading at 0.45 is 0.05 from 0.5 and 0.2 from 0.25, so it takes the
    // third value.
    line.years = {0, 0.25, 0.5, 0.75};
    line.values = {10, 20, -1234567.5, 40};
    // A line with no years or values gives no reading, so the two lines yield one reading.
    ChartLine empty;
    const auto at = chartReadings({line, empty}, 0.45);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_DOUBLE_EQ(at[0].year, 0.5);
    // Amounts are written with thousands separators and two decimals, and the year is written as
    // given, here 0.5.
    EXPECT_EQ(readingText(at[0]), "N/F Balance -1,234,567.50 in year 0.5");
    // 0.9 is 0.15 past 0.75, which is more than half of the 0.25 step. -0.1 is only 0.1 before 0,
    // under half a step, so it still reads the first period.
    EXPECT_TRUE(chartReadings({line}, 0.9).empty()) << "past the last period by more than half a step";
    EXPECT_EQ(chartReadings({line}, -0.1).size(), 1u);
    // A NaN year is near no period.
    EXPECT_TRUE(chartReadings({line}, std::nan("")).empty());

    // Readings of one year name it once; of several, each its own.
    ChartLine other = line;
    other.entity = "S";
    other.values = {1, 2, 3, 4};
    EXPECT_EQ(readingsText(chartReadings({line, other}, 0.5)), "In year 0.5: N/F Balance -1,234,567.50; S Balance 3.00");
    // With S's periods 0.3 apart, 0.55 is nearest 0.5 for N/F but nearest 0.6 for S, so each
    // reading names its own year.
    other.years = {0, 0.3, 0.6, 0.9};
    EXPECT_EQ(readingsText(chartReadings({line, other}, 0.55)),
              "N/F Balance -1,234,567.50 in year 0.5; S Balance 3.00 in year 0.6");
    // No readings give an empty string.
    EXPECT_EQ(readingsText({}), "");
}

TEST(ChartPicture, commandLineDrawsBothExamplesAsPngAndSvgWithAxesLegendAndLines)
{
    QTemporaryDir dir;
    // Each example is drawn to the same two file names, and the second pass overwrites them.
    for (const char* example : {"worked.xml", "archipelago.xml"}) {
        const QString model = QStringLiteral(BRENNIC_EXAMPLES "/") + example;
        const QString png = dir.filePath(QStringLiteral("chart.png"));
        const QString svg = dir.filePath(QStringLiteral("chart.svg"));
        // --size sets the picture in pixels, so the PNG must come out exactly 700 by 450.
        CliRun run = cli({model, "--chart", png, "--size", "700x450"});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        const QImage image(png);
        ASSERT_EQ(image.size(), QSize(700, 450));
        // Both pictures name the version that drew them.
        EXPECT_EQ(image.text(QStringLiteral("Software")).toStdString(), brennicVersionText());
        // Every line's colour is in the picture.
        const auto opening = opened(example);
        const CBrennicDoc& doc = *opening;
        // Searches the picture for a pixel within 5 of the line's colour on each channel, which
        // allows for antialiased edges. The outer loop stops at the end of the first row that
        // holds a match.
        for (const ChartLine& line : visibleChartLines(doc)) {
            int found = 0;
            for (int y = 0; y < image.height() && !found; ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (std::abs(c.red() - line.r) < 6 && std::abs(c.green() - line.g) < 6 && std::abs(c.blue() - line.b) < 6)
                        ++found;
                }
            EXPECT_GT(found, 0) << line.label();
        }
        run = cli({model, "--chart", svg, "--size", "700x450"});
        ASSERT_EQ(run.code, 0) << run.err.toStdString();
        // The SVG is checked as text: the axis titles, the version and each line's label must all
        // appear in it.
        const QByteArray text = fileBytes(svg);
        EXPECT_TRUE(text.contains("Years"));
        EXPECT_TRUE(text.contains("Amount"));
        EXPECT_TRUE(text.contains(QByteArray::fromStdString(brennicVersionText())));
        for (const ChartLine& line : visibleChartLines(doc))
            EXPECT_TRUE(text.contains(QByteArray::fromStdString(line.label()))) << line.label();
        // The same model gives the same bytes.
        ASSERT_EQ(cli({model, "--chart", dir.filePath("again.svg"), "--size", "700x450"}).code, 0);
        EXPECT_EQ(fileBytes(dir.filePath("again.svg")), text);
    }
}

TEST(ChartPicture, commandLineRefusesWhatItCannotDrawAndWritesNothing)
{
    QTemporaryDir dir;
    const QString model = QStringLiteral(BRENNIC_EXAMPLES "/worked.xml");
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    // An entity that does not exist gives a non-zero exit and a message naming its address, and
    // leaves no PNG behind.
    CliRun run = cli({model, "--chart", png, "--chart-series", "G1/Nobody@Balance"});
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains("G1/Nobody")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
    // A value with no '@' is a usage error: exit 2, with the option named in the message.
    run = cli({model, "--chart", png, "--chart-series", "no address"});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.contains("--chart-series")) << run.err.toStdString();
    // Only .png and .svg targets are accepted, and the .bmp file is not created.
    run = cli({model, "--chart", dir.filePath("chart.bmp")});
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains(".png or .svg")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("chart.bmp")));
    // --chart-series may be given more than once, and the two addresses together draw a PNG that
    // loads.
    run = cli({model, "--chart", png, "--chart-series", "G1@Balance", "--chart-series", "G1/C1@Income"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_FALSE(QImage(png).isNull());
}

namespace {

// A model whose loaded state shows more "Balance" lines than a chart draws.
QString modelOfManyConsumers(const QTemporaryDir& dir, int consumers)
{
    // G plus consumers C0 to C(n-1), each given its index as its Balance, so with n consumers the
    // loaded model shows n + 1 Balance lines.
    QString text = QStringLiteral("<Settings DataYears=\"3\">\n  <Entity Name=\"G\" Type=\"Government\" Balance=\"10\"/>\n");
    for (int k = 0; k < consumers; ++k)
        text += QStringLiteral("  <Entity Name=\"C%1\" Type=\"Consumer\" GovName=\"G\" Count=\"1\" Balance=\"%2\"/>\n").arg(k).arg(k);
    text += QStringLiteral("</Settings>\n");
    const QString path = dir.filePath(QStringLiteral("many.xml"));
    QFile file(path);
    // A failed open is only an expectation, so the path is returned anyway. The QFile closes when
    // it goes out of scope, before the tool reads the file.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

}  // namespace

// Qt Charts takes a time that grows with the square of the lines, so a chart of a large
// model's lines draws the first ones, reads only those, and says so.
TEST(ChartBuilder, aChartOfMoreLinesThanItDrawsHoldsAndReadsTheFirstOnes)
{
    // QApplication takes argc by reference and needs an argv that outlives it. The offscreen
    // platform lets a chart be built with no display, and it is set before the application is
    // made.
    int argc = 1;
    char name[] = "chart_tests";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    // Two lines more than a chart draws.
    std::vector<ChartLine> lines(MaxChartLines + 2);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        lines[k].entity = "E" + std::to_string(k);
        lines[k].series = "Balance";
        lines[k].years = {0, 1};
        // The lines left out reach far higher: the amounts axis must not make room for them.
        lines[k].values = {0, k < MaxChartLines ? 100.0 : 1e9};
    }
    // Only the first MaxChartLines lines become series, so the last series kept is
    // lines[MaxChartLines - 1].
    const std::unique_ptr<QChart> chart = buildChart(lines, {});
    EXPECT_EQ(static_cast<std::size_t>(chart->series().size()), MaxChartLines);
    EXPECT_EQ(chart->series().constLast()->name().toStdString(), lines[MaxChartLines - 1].label());
    const auto* amounts = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).constFirst());
    ASSERT_NE(amounts, nullptr);
    // The axis stays near the drawn lines' 100. Had the two 1e9 lines been counted, its maximum
    // would be far above 1000.
    EXPECT_LE(amounts->max(), 1000);
    // chartReadings also stops at MaxChartLines, although every line has a value at year 1.
    EXPECT_EQ(chartReadings(lines, 1).size(), MaxChartLines);
    lines.resize(MaxChartLines);
    // Exactly MaxChartLines lines are all drawn.
    EXPECT_EQ(static_cast<std::size_t>(buildChart(lines, {})->series().size()), MaxChartLines);

    // The command line draws them too, and says how many it left out; one fewer than it
    // draws leaves out none and says nothing.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("many.png"));
    // MaxChartLines consumers plus G give one line more than is drawn. The expected message's "500
    // of 501" ties this check to a MaxChartLines of 500.
    CliRun run = cli({modelOfManyConsumers(dir, static_cast<int>(MaxChartLines)), "--chart", png});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.toStdString(), "brennic-cli: " + png.toStdString() + ": the first 500 of 501 series are drawn\n");
    EXPECT_FALSE(QImage(png).isNull());
    // One consumer fewer gives exactly MaxChartLines lines, so nothing is left out and stderr
    // stays empty.
    run = cli({modelOfManyConsumers(dir, static_cast<int>(MaxChartLines) - 1), "--chart", png});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}
