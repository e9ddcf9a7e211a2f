/*
 * Checks the pictures the view draws, both through writeViewPicture, which writes one frame to a
 * PNG file, and through FrameRenderer, which returns the frame as an Image. The first two tests
 * work in a scratch folder of their own and remove it at the end. The third test opens an example
 * document and checks that the colours of its entities and series turn up among the rendered
 * pixels.
 */
#include "FrameRenderer.h"
#include "ScratchFolder.h"
#include "ForEachEntity.h"
#include "PngReader.h"
#include "TimeGraph.h"
#include "ViewPictureTest.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace viewtest;

namespace {

std::filesystem::path scratchDirectory()
{
    // The folder name carries the running test's name, e.g.
    // "view-failureNamesTheFileAndLeavesNothingBehind", so tests do not share files.
    return processScratchFolder(std::string("view-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

}  // namespace

TEST(ViewPicture, writesOneFrameOfEitherModeAsAPngOfTheAskedSize)
{
    const auto dir = scratchDirectory();
    CBrennicDoc doc;
    const Rgb colour{255, 0, 255};
    // One entity at the origin in a colour no other drawing uses, so finding that colour means the
    // entity itself was drawn.
    doc.governments["G"] = entityAt("G", colour, 0, 0);
    for (ViewMode mode : {ViewMode::EntityRelationship, ViewMode::TimeGraph}) {
        const std::string path = (dir / "view.png").string();
        // std::nullopt means success; on failure the result holds a message.
        ASSERT_EQ(writeViewPicture(doc, mode, 320, 200, path), std::nullopt);
        const PngReadResult read = readPng(path);
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.image.width, 320);
        EXPECT_EQ(read.image.height, 200);
        // The time graph draws series, not entities, and this entity has none, so its colour must
        // show only in the entity-relationship mode.
        EXPECT_EQ(countColour(read.image, colour) > 0, mode == ViewMode::EntityRelationship);
    }
    std::filesystem::remove_all(dir);
}

TEST(ViewPicture, failureNamesTheFileAndLeavesNothingBehind)
{
    const auto dir = scratchDirectory();
    CBrennicDoc doc;
    // The parent folder "missing" does not exist, so the write must fail without creating it.
    const std::string path = (dir / "missing" / "view.png").string();
    const auto problem = writeViewPicture(doc, ViewMode::TimeGraph, 64, 48, path);
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find(path), std::string::npos) << *problem;
    // find and rfind agree only when the path occurs exactly once in the message.
    EXPECT_EQ(problem->find(path), problem->rfind(path)) << "the path is named once: " << *problem;
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A zero width must be refused before any file is created.
    const auto badSize = writeViewPicture(doc, ViewMode::TimeGraph, 0, 48, (dir / "v.png").string());
    ASSERT_TRUE(badSize.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "v.png"));
    std::filesystem::remove_all(dir);
}

TEST(ViewPicture, everyEntityOfTheExampleShowsAndEverySeriesOnceTheGraphIsFitted)
{
    CBrennicDoc doc;
    const auto opened = doc.open(BRENNIC_EXAMPLES "/archipelago.xml");
    ASSERT_TRUE(opened.ok) << opened.message;
    FrameRenderer frames;
    ASSERT_EQ(frames.open(1024, 768), std::nullopt);

    const std::optional<Image> diagram = frames.render(&doc);
    ASSERT_TRUE(diagram.has_value());
    frames.view.onViewTimeGraph();
    // Fitting sets graphZoom for the document's year count and the 1024 × 768 frame; the corner
    // checks below depend on it.
    fitTimeGraph(frames.view, doc.DataYears, 1024, 768);
    const std::optional<Image> graph = frames.render(&doc);
    ASSERT_TRUE(graph.has_value());
    // The grid's far corners are inside the picture.
    const double z = frames.view.graphZoom;
    const Rgb grid{128, 0, 0};
    // Offsets from the picture centre (512, 384) are scaled by graphZoom. colourNear allows one
    // pixel either way.
    EXPECT_TRUE(colourNear(*graph, grid, 512 + z * (90 - doc.DataYears / 2), 384 + z * 50));
    EXPECT_TRUE(colourNear(*graph, grid, 512 - z * doc.DataYears / 2, 384 + z * 45));

    int visibleSeries = 0;
    forEachEntity(doc, [&](const TalvorEntity& e) {
        EXPECT_GT(countColour(*diagram, {e.R, e.G, e.B}), 0) << e.Name << " in the diagram";
        for (const auto& [name, series] : e.Data.Series) {
            // Only series the graph actually draws are counted: visible entity, visible series and
            // non-empty scaled values.
            if (!e.Visible || !series.Visible || series.ScaledValues.empty()) continue;
            ++visibleSeries;
            EXPECT_GT(countColour(*graph, {series.R, series.G, series.B}), 0)
                << e.Name << " " << name << " in the time graph";
        }
    });
    // Guards against the loop passing with nothing to check.
    EXPECT_GT(visibleSeries, 0);
}
