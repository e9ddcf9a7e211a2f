#pragma once

#include "PixelCoverage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DisplayFont;
class TalvorEconomy;
class TextCoverage;

// The time graph's plotted series as client vertex arrays, copied from the economy and
// kept while it holds the same results. An update after the economy counted a change
// (see TalvorEconomy::changes) compares the economy with the copy (time axis, which
// entities and series are plotted, names, colours, values) and rebuilds on any
// difference; without one the copy stands, which spares every frame a walk over all the
// series. Holds no pointers into the economy.
class TimeGraphGeometry {
public:
    // The window the graph is drawn into, for leaving out names that would draw nothing.
    struct Window {
        int32_t width = 0, height = 0;
        double zoom = 1, panX = 0, panY = 0;
        double pixelRatio = 1;   // points and lines are drawn this many times as wide
        bool operator==(const Window&) const = default;
    };

    // Rebuilds unless the copy matches economy; returns whether it rebuilt.
    bool update(const TalvorEconomy& economy);

    // Draws what drawEntitySeries draws for every entity, into the graph's modelview (data
    // coordinates scaled by window.zoom on every axis) under a less-than depth test. Names
    // that start off screen, or land only on pixels earlier names took, are left out.
    void draw(const DisplayFont* font, const Window& window) const;

    // False when the results are too large to copy: draw them from the economy then.
    bool usable() const { return built_ && !tooLarge_; }
    std::size_t seriesCount() const { return series_.size(); }
    std::size_t builds() const { return builds_; }
    // Whether the series are told apart by depth (drawn in a few batches) rather than by
    // drawing order (one series after another); false only past the depth buffer's levels.
    bool batched() const { return batched_; }
    // Points the last batched draw handed to GL, of all the points kept.
    std::size_t pointsDrawn() const { return shown_.points.size(); }
    std::size_t pointCount() const { return xyz_.size() / 3; }
    // Line pieces (one between two vertices) the last batched draw handed to GL.
    std::size_t linesDrawn() const;

private:
    struct Series {
        std::string entityName;
        uint8_t r = 0, g = 0, b = 0;
        bool wide = false;                  // the entity's first plotted series
        std::vector<double> values;         // as plotted: at most one per time
        std::size_t firstVertex = 0, vertexCount = 0;
        std::size_t firstRun = 0, runCount = 0;
    };

    static std::size_t plottedValues(const TalvorEconomy& economy);
    bool matches(const TalvorEconomy& economy) const;
    void build(const TalvorEconomy& economy);
    void addVertices(Series& series, float z);
    // The points and line pieces of a batched draw that may set a pixel in the window:
    // what lands only on pixels that points or wide lines of the same or an earlier series
    // took is left out. Worked out again when the window changes, in arrays kept between
    // frames.
    struct Shown {
        bool found = false;
        Window window;  // the one found for
        PixelCoverage coverage;
        std::vector<uint32_t> points;
        std::vector<int32_t> wideFirst, wideCount, narrowFirst, narrowCount;
        std::vector<double> at;  // window x, y and slack of each vertex of one series
        // What is drawn, packed: the pieces' firsts above count in these arrays.
        std::vector<float> xyz;
        std::vector<uint8_t> rgba;
        int32_t firstPoint = 0;
    };
    void findShown(const Window& window) const;
    uint64_t vertexXY(std::size_t vertex) const;
    void markRepeats();
    void addShownPieces(const Series& series, bool cover) const;
    void packShown() const;
    void drawBatched(const DisplayFont* font, const Window& window) const;
    void drawInOrder(const DisplayFont* font, const Window& window) const;
    void drawName(const DisplayFont* font, const Window& window, const Series& series,
                  TextCoverage& names) const;

    bool built_ = false;
    uint64_t changes_ = 0;      // the economy's count when the copy was last found current
    bool tooLarge_ = false;
    bool batched_ = true;
    std::size_t builds_ = 0;
    std::vector<double> timeAxis_;
    std::vector<Series> series_;
    std::vector<float> xyz_;
    std::vector<uint8_t> rgba_;
    std::vector<int32_t> runFirst_;         // line strips: first vertex and count
    std::vector<int32_t> runCount_;
    // Per vertex, of a batched copy: its point, or the line from it to the next vertex,
    // repeats one drawn before.
    static constexpr uint8_t RepeatPoint = 1, RepeatLine = 2;
    std::vector<uint8_t> repeat_;
    mutable Shown shown_;
};
