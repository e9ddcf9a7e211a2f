/*
 * Writes the diagram, the time graph and the chart, each only when its path is set. A build
 * without graphics or Qt Charts turns a requested picture into an error line instead of skipping
 * it. The first failure stops the rest.
 */
#include "PictureWriting.h"

#include <ostream>

#if BRENNIC_WITH_GRAPHICS
#include "FrameRenderer.h"
#endif
#if BRENNIC_WITH_CHART
#include "ChartPicture.h"
#endif
#include "CBrennicDoc.h"

namespace {

bool writeOne(const CBrennicDoc& document, const std::optional<std::string>& path,
              [[maybe_unused]] bool timeGraph, const PictureOptions& options, std::ostream& err)
{
    if (!path) return true;
#if BRENNIC_WITH_GRAPHICS
    // One flag picks the view mode; both views share the same size and fit setting.
    const ViewMode mode = timeGraph ? ViewMode::TimeGraph : ViewMode::EntityRelationship;
    auto problem = writeViewPicture(document, mode, options.width, options.height, *path,
                                    options.fitTimeGraph);
#else
    (void)document;
    (void)options;
    std::optional<std::string> problem = "cannot write " + *path + ": built without graphics";
#endif
    if (!problem) return true;
    err << "brennic-cli: " << *problem << '\n';
    return false;
}

bool writeChart(const CBrennicDoc& document, const PictureOptions& options, std::ostream& err)
{
    if (!options.chart) return true;
#if BRENNIC_WITH_CHART
    std::string note;
    auto problem = writeChartPicture(document, document.DataYears, options.chartSeries, options.width,
                                     options.height, *options.chart, &note);
    // A note is printed only after a successful write, and it never makes the call fail.
    if (!problem && !note.empty()) err << "brennic-cli: " << note << '\n';
#else
    (void)document;
    std::optional<std::string> problem = "cannot write " + *options.chart + ": built without Qt Charts";
#endif
    if (!problem) return true;
    err << "brennic-cli: " << *problem << '\n';
    return false;
}

}  // namespace

bool writePictures(const CBrennicDoc& document, const PictureOptions& options, std::ostream& err)
{
    // The && chain writes in this order and stops at the first false, so a failed diagram leaves
    // the time graph and chart unwritten.
    return writeOne(document, options.diagram, false, options, err)
           && writeOne(document, options.timeGraph, true, options, err) && writeChart(document, options, err);
}
