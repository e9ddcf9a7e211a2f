/*
 * Exercises how the main window shows numbers: the chart pane's lines, legend, readout, zoom and
 * log axis; the time graph's nearest-point status text and its fit; picture export; the explorer's
 * filter and Show Ticked Series; and the layout of the heads-up text. openShown sizes and shows
 * the frame and its chart pane before opening a model, so the chart is built by the open itself.
 * legendTexts and plottedLabels give the chart's and the document's line names for comparison.
 * Several checks recompute the view's mapping from years and scaled values to pixels out of its
 * logic's zoom and pan, then move the pointer there.
 */
#include "CBrennicView.h"
#include "CFileView.h"
#include "CViewTree.h"
#include "ChartLines.h"
#include "ChartPane.h"
#include "NumberFormat.h"
#include "ShellFixture.h"
#include "TestSuites.h"
#include "TimeGraph.h"

#include <QChart>
#include <QChartView>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#if BRENNIC_TEST_WITH_X11
#include <X11/Xlib.h>
#endif

namespace {

// Shown and exposed, the worked example open, the chart pane shown.
void openShown(Shell& shell, const char* model = "worked.xml")
{
    // A fixed size keeps the pixel checks repeatable. Waiting for exposure gives the view a real
    // framebuffer before the model is drawn.
    shell.frame->resize(1000, 760);
    shell.frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
    shell.frame->chartPane()->show();
    shell.openThroughDialog(example(model));
}

QStringList legendTexts(QChart* chart)
{
    QStringList texts;
    // Marker labels are collected in the legend's marker order.
    for (QLegendMarker* marker : chart->legend()->markers())
        texts << marker->label();
    return texts;
}

// What the time graph plots, as the chart names its lines.
QStringList plottedLabels(const CBrennicDoc& doc)
{
    QStringList labels;
    // Only the lines that visibleChartLines returns are listed.
    for (const ChartLine& line : visibleChartLines(doc))
        labels << QString::fromStdString(line.label());
    return labels;
}

}

class ReadingNumbersTest : public QObject {
    Q_OBJECT
private slots:
    void init() { clearSettings(); }

    void chartHoldsTheVisibleSeriesInCurrencyAndFollowsToggleVisible()
    {
        Shell shell;
        openShown(shell);
        QChart* chart = shell.frame->chartPane()->chart();
        QCOMPARE(legendTexts(chart), (QStringList{"G1 Balance", "G1/C1 Balance", "G1/P1 Balance"}));
        QCOMPARE(legendTexts(chart), plottedLabels(shell.document));
        // Each line holds the series' own values against the run's years, not the scaled copy.
        const TalvorEntity& p1 = shell.document.producers.at("G1").at("P1");
        const auto& balance = p1.Data.Series.at("Balance");
        // Series 2 is the third legend entry, G1/P1 Balance, which is the producer balance read
        // above.
        auto* line = qobject_cast<QLineSeries*>(chart->series().at(2));
        QVERIFY(line);
        // There is one point per stored value, with x taken from the time axis and y the unscaled
        // value.
        QCOMPARE(line->count(), static_cast<qsizetype>(balance.Values.size()));
        for (qsizetype i = 0; i < line->count(); ++i) {
            QCOMPARE(line->at(i).x(), shell.document.TimeAxis[std::size_t(i)]);
            QCOMPARE(line->at(i).y(), balance.Values[std::size_t(i)]);
        }
        // The file gives the consumer and the producer no colour: the consumer's black is
        // kept on the chart's white, the producer takes a colour of its own.
        QCOMPARE(qobject_cast<QLineSeries*>(chart->series().at(1))->pen().color(), QColor(Qt::black));
        // The producer gets the red, green and blue of the first palette entry.
        QCOMPARE(line->pen().color(), QColor(ChartPalette[0][0], ChartPalette[0][1], ChartPalette[0][2]));

        // Toggle Visible on an entity and on a second series of another.
        CViewTree* tree = shell.frame->fileView()->tree();
        QTreeWidgetItem* g1 = shell.topLevelItem("G1");
        tree->setCurrentItem(g1);
        // Unticking G1 and applying the first explorer menu command hides G1's balance. Ticking
        // P1's Income and applying it again adds that line.
        g1->setCheckState(0, Qt::Unchecked);
        shell.frame->fileView()->explorerMenu()->actions().constFirst()->trigger();
        QTreeWidgetItem* p1Item = shell.topLevelItem("P1");
        QTreeWidgetItem* income = nullptr;
        // Income is found by its text among P1's children rather than by its position.
        for (int i = 0; i < p1Item->childCount(); ++i)
            if (p1Item->child(i)->text(0) == QStringLiteral("Income"))
                income = p1Item->child(i);
        QVERIFY(income);
        tree->setCurrentItem(income);
        income->setCheckState(0, Qt::Checked);
        shell.frame->fileView()->explorerMenu()->actions().constFirst()->trigger();
        // The chart is read again from the pane rather than through the earlier pointer.
        chart = shell.frame->chartPane()->chart();
        QCOMPARE(legendTexts(chart), (QStringList{"G1/C1 Balance", "G1/P1 Balance", "G1/P1 Income"}));
        // The second line of an entity is told apart by its dash pattern.
        auto* second = qobject_cast<QLineSeries*>(chart->series().at(2));
        // Series 1 and 2 both belong to P1, so their pens must differ in style.
        QVERIFY(second->pen().style() != qobject_cast<QLineSeries*>(chart->series().at(1))->pen().style());

        // Calculate and New follow.
        shell.trigger(32773);
        QCOMPARE(legendTexts(shell.frame->chartPane()->chart()).size(), 3);
        shell.trigger(57600);
        QVERIFY(legendTexts(shell.frame->chartPane()->chart()).isEmpty());
    }

    void chartReadsEveryLineAtTheYearUnderThePointerAndZoomsBack()
    {
        Shell shell;
        openShown(shell);
        ChartPane* pane = shell.frame->chartPane();
        const TalvorEntity& c1 = shell.document.consumers.at("G1").at("C1");
        const double year = shell.document.TimeAxis.at(3);
        // A year 0.01 past period 3's year still reads period 3's values.
        pane->showReadingsAt(year + 0.01);
        const QString text = pane->readout()->text();
        const QString c1Reading =
            QString::fromStdString("G1/C1 Balance " + formatAmount(c1.Data.Series.at("Balance").Values.at(3)));
        QVERIFY2(text.startsWith(QString::fromStdString("In year " + formatGeneral6(year) + ": ")), qPrintable(text));
        QVERIFY2(text.contains(c1Reading), qPrintable(text + " lacks " + c1Reading));
        // Three visible lines give three readings, joined by two "; " separators.
        QCOMPARE(text.count(QStringLiteral("; ")), 2);

        // Zoomed in and back.
        QChart* chart = pane->chart();
        const QRectF whole = chart->plotArea();
        const auto* axis = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).constFirst());
        const double max = axis->max();
        // Zooming into the top-left quarter of the plot area lowers the horizontal maximum.
        // resetZoom must bring back the exact earlier value.
        chart->zoomIn(QRectF(whole.topLeft(), whole.size() / 2));
        QVERIFY(axis->max() < max);
        pane->resetZoom();
        QCOMPARE(axis->max(), max);

        pane->setLogarithmic(true);
        // Logarithmic mode replaces the vertical axis with a QLogValueAxis.
        QVERIFY(qobject_cast<QLogValueAxis*>(pane->chart()->axes(Qt::Vertical).constFirst()));
    }

    void aModelOfMoreLinesThanTheChartDrawsShowsTheFirstAndSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.xml"));
        // One government plus MaxChartLines consumers makes one entity more than the chart draws,
        // so the readout notes that not all series are drawn.
        QString text = QStringLiteral("<Settings DataYears=\"3\">\n<Entity Name=\"G\" Type=\"Government\"/>\n");
        for (std::size_t k = 0; k < MaxChartLines; ++k)
            text += QStringLiteral("<Entity Name=\"C%1\" Type=\"Consumer\" GovName=\"G\" Count=\"1\"/>\n").arg(k);
        text += QStringLiteral("</Settings>\n");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();

        Shell shell;
        shell.frame->resize(1000, 760);
        shell.frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.frame.get()));
        shell.frame->chartPane()->show();
        shell.openThroughDialog(path);
        ChartPane* pane = shell.frame->chartPane();
        QCOMPARE(static_cast<std::size_t>(pane->chart()->series().size()), MaxChartLines);
        const QString note = QStringLiteral("The first 500 of 501 series are drawn.");
        QCOMPARE(pane->readout()->text(), note);
        QCoreApplication::processEvents();
        // The height is taken after the layout settles and before the long readout is shown.
        const int chartHeight = pane->chartView()->height();
        pane->showReadingsAt(shell.document.TimeAxis.at(1));
        // Every drawn line gets a reading, so there is one separator fewer than MaxChartLines.
        QCOMPARE(static_cast<std::size_t>(pane->readout()->text().count(QStringLiteral("; "))), MaxChartLines - 1);
        // So many readings scroll in their own room; the chart keeps its size.
        QCoreApplication::processEvents();
        QCOMPARE(pane->chartView()->height(), chartHeight);
        QVERIFY(pane->readoutArea()->verticalScrollBar()->maximum() > 0);
        // Away from every period the readout says it again.
        pane->showReadingsAt(1e9);
        QCOMPARE(pane->readout()->text(), note);
    }

    void timeGraphReadsTheNearestPointInTheStatusBarAndFitsTheView()
    {
        Shell shell;
        openShown(shell);
        shell.trigger(32802);   // Fit Time Graph, which also shows the time graph
        CBrennicView& view = *shell.frame->view();
        QVERIFY(view.showsTimeGraph());
        const double ratio = view.devicePixelRatioF();
        // Sizes are in device pixels, as in the view's logic.
        const int w = int(view.width() * ratio), h = int(view.height() * ratio);
        const BrennicViewLogic& logic = view.logic();
        const double years = shell.document.DataYears;
        // Fit takes the smaller of two zooms: 60% of the height over 100 scaled units, and 75% of
        // the width over the run's years. With 600 by 1000 device pixels and 10 years, that is
        // min(3.6, 75) = 3.6. The pan centres the years and a scaled value of 50.
        QCOMPARE(logic.graphZoom, std::min(0.6 * h / 100, 0.75 * w / years));
        QCOMPARE(logic.graphPanX, years / 2);
        QCOMPARE(logic.graphPanY, 50.0);

        // The top-most last point: G1's balance ends highest in the worked example.
        const CBrennicDoc& doc = shell.document;
        const TalvorEntity* top = nullptr;
        const TalvorEntityDataTimeSeries* topSeries = nullptr;
        // Starting far below any value lets the first entity win the first comparison. The choice
        // uses scaled values, which are what the graph draws.
        double highest = -1e300;
        auto consider = [&](const TalvorEntity& e) {
            const auto& s = e.Data.Series.at("Balance");
            if (s.ScaledValues.back() > highest) {
                highest = s.ScaledValues.back();
                top = &e;
                topSeries = &s;
            }
        };
        for (const auto& [n, e] : doc.governments) consider(e);
        for (const auto& [g, group] : doc.producers) for (const auto& [n, e] : group) consider(e);
        for (const auto& [g, group] : doc.consumers) for (const auto& [n, e] : group) consider(e);
        const std::size_t last = doc.TimeAxis.size() - 1;
        // This is the device-pixel position of the last point. The graph's y grows upward from the
        // bottom, so the position is flipped with h - py, converted to logical pixels, and raised
        // 2 pixels so it sits near the point.
        const double px = w * 0.5 + logic.graphZoom * (doc.TimeAxis[last] - logic.graphPanX);
        const double py = h * 0.5 + logic.graphZoom * (topSeries->ScaledValues[last] - logic.graphPanY);
        const QPoint at(int(std::lround(px / ratio)), int(std::lround((h - py) / ratio)) - 2);
        QTest::mouseMove(&view, at);
        // The status text shows the unscaled value, while the position was found from the scaled
        // one.
        const QString expected = QString::fromStdString(chartEntityAddress(*top) + " Balance, year " +
                                                        formatGeneral6(doc.TimeAxis[last]) + ": " +
                                                        formatAmount(topSeries->Values[last]));
        QCOMPARE(shell.frame->messagePane()->text(), expected);
        // The corner is far from every point, so the message pane goes back to Ready.
        QTest::mouseMove(&view, QPoint(2, 2));
        QCOMPARE(shell.frame->messagePane()->text(), QStringLiteral("Ready"));

#if BRENNIC_TEST_WITH_X11
        // The X server's own pointer, moved over the drawing, reaches the view through the
        // window the frames are drawn in.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        // Without an X11 interface or display this part is skipped.
        if (Display* d = x11 ? x11->display() : nullptr) {
            const QPoint global = view.mapToGlobal(at);
            // The real pointer is moved through the window system instead of through a synthetic
            // Qt event. XSync flushes the request, and QTRY waits for the event to arrive.
            XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, global.x(), global.y());
            XSync(d, False);
            QTRY_COMPARE(shell.frame->messagePane()->text(), expected);
        }
#endif
    }

    void exportPictureWritesTheViewsPixelsAtItsSizeOrAnotherAndTheChart()
    {
        Shell shell;
        openShown(shell);
        QTemporaryDir dir;
        CBrennicView& view = *shell.frame->view();
        view.logic().viewport.showHudText = false;   // the "fps:" line changes every frame
        const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_RGB888);
        const QString atViewSize = dir.filePath("view.png");
        // An empty optional means success; otherwise the optional carries the problem text.
        QCOMPARE(shell.frame->exportPicture(CMainFrame::PictureSource::View, atViewSize), std::optional<QString>());
        const QImage written = QImage(atViewSize).convertToFormat(QImage::Format_RGB888);
        // With no size given, the export must match the framebuffer pixel for pixel. Both images
        // are converted to RGB888 so that any alpha can't differ.
        QCOMPARE(written.size(), shown.size());
        QCOMPARE(written, shown);

        const QString small = dir.filePath("small.png");
        const std::optional<QString> smallProblem =
            shell.frame->exportPicture(CMainFrame::PictureSource::View, small, QSize(300, 200));
        // value_or gives an empty message when there is no problem.
        QVERIFY2(!smallProblem, qPrintable(smallProblem.value_or(QString())));
        QCOMPARE(QImage(small).size(), QSize(300, 200));

        const QString svg = dir.filePath("chart.svg");
        QCOMPARE(shell.frame->exportPicture(CMainFrame::PictureSource::Chart, svg, QSize(640, 400)),
                 std::optional<QString>());
        QFile file(svg);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.contains("<svg"));
        // The SVG holds the line names as text, so a legend label appears in its bytes.
        QVERIFY(bytes.contains("G1/P1 Balance"));

        // A bad name is refused with a reason and writes nothing.
        const QString wrong = dir.filePath("chart.gif");
        const std::optional<QString> refused = shell.frame->exportPicture(CMainFrame::PictureSource::Chart, wrong);
        // The refusal names the accepted extensions, and no file is created.
        QVERIFY(refused && refused->contains(".png or .svg"));
        QVERIFY(!QFile::exists(wrong));
    }

    void filterNarrowsTheExplorerAndShowTickedAppliesEveryBox()
    {
        Shell shell;
        openShown(shell);
        CFileView* explorer = shell.frame->fileView();
        // Lower-case "p1" still shows P1, so the filter ignores case, and G1 has no match.
        explorer->filterBox()->setText(QStringLiteral("p1"));
        QVERIFY(!shell.topLevelItem("P1")->isHidden());
        QVERIFY(shell.topLevelItem("G1")->isHidden());
        explorer->filterBox()->setText(QStringLiteral("Balance"));
        // Each entity stays visible through exactly one shown child, its Balance.
        for (const char* name : {"G1", "P1", "C1"}) {
            const QTreeWidgetItem* item = shell.topLevelItem(name);
            QVERIFY(!item->isHidden());
            int shownChildren = 0;
            for (int i = 0; i < item->childCount(); ++i)
                shownChildren += !item->child(i)->isHidden();
            QCOMPARE(shownChildren, 1);
        }
        explorer->filterBox()->clear();
        // Clearing the filter shows the children again.
        QVERIFY(!shell.topLevelItem("G1")->child(0)->isHidden());

        // Two boxes changed, one command: both flags follow, and the chart with them.
        shell.topLevelItem("G1")->setCheckState(0, Qt::Unchecked);
        shell.topLevelItem("C1")->setCheckState(0, Qt::Unchecked);
        // The second menu action is taken by position, so its text is checked first.
        QAction* showTicked = explorer->explorerMenu()->actions().at(1);
        QCOMPARE(showTicked->text(), QStringLiteral("Show Ticked Series"));
        // A single trigger applies both unticked boxes to the entities' Visible flags.
        showTicked->trigger();
        QVERIFY(!shell.document.governments.at("G1").Visible);
        QVERIFY(!shell.document.consumers.at("G1").at("C1").Visible);
        QCOMPARE(legendTexts(shell.frame->chartPane()->chart()), QStringList{"G1/P1 Balance"});
    }

    void headsUpLinesLieWholeInsideTheViewInTwoSeparateColumns()
    {
        Shell shell;
        openShown(shell);
        CBrennicView& view = *shell.frame->view();
        // With the grid and cursor off and an empty document, only the heads-up text should light
        // pixels.
        view.logic().viewport.showGrid = false;
        view.logic().viewport.showCursor = false;
        shell.trigger(32771);
        shell.trigger(57600);   // nothing but the heads-up text
        const QImage frame = view.grabFramebuffer();
        auto lit = [&](int x, int y) {
            const QColor p = frame.pixelColor(x, y);
            // Any pixel that isn't black counts as lit.
            return p.red() + p.green() + p.blue() > 0;
        };
        int firstLitRow = -1;
        for (int y = 0; y < frame.height() && firstLitRow < 0; ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (lit(x, y)) {
                    firstLitRow = y;
                    break;
                }
        // A dark row 0 means the first text line lies below the top edge.
        QVERIFY(firstLitRow > 0);   // the top line is not cut by the edge
        // Across the text rows: the left column, a dark gap, then the centre column.
        QList<bool> column;
        for (int x = 0; x < frame.width(); ++x) {
            bool any = false;
            // A band of 40 rows from the first lit row, clipped to the frame, decides whether each
            // pixel column holds text.
            for (int y = firstLitRow; y < firstLitRow + 40 && y < frame.height(); ++y)
                any = any || lit(x, y);
            column << any;
        }
        const int leftStart = int(column.indexOf(true));
        QVERIFY(leftStart >= 0);
        int gapStart = -1, gapLength = 0, centreStart = -1;
        // Dark runs shorter than 8 columns are spaces inside the left text, and the count restarts
        // at the next lit column. The first lit column after a run of 8 or more starts the centre
        // column. For example, a 5-column run is skipped, while a 12-column run ends the search at
        // its next lit column.
        for (int x = leftStart; x < column.size(); ++x) {
            if (!column[x]) {
                if (gapStart < 0) gapStart = x;
                ++gapLength;
            } else if (gapStart >= 0) {
                if (gapLength >= 8) {
                    centreStart = x;
                    break;
                }
                gapStart = -1;
                gapLength = 0;
            }
        }
        QVERIFY2(centreStart > 0, "no gap between the columns");
        // The centre column must begin no more than 2 pixels left of the frame's middle.
        QVERIFY(centreStart >= frame.width() / 2 - 2);
    }
};

BRENNIC_TEST_SUITE(ReadingNumbersTest)
#include "ReadingNumbersTest.moc"
