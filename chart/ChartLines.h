#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class TalvorEconomy;
class TalvorEntity;

// One line of the chart: a series' values (in currency, not the time graph's scaled copy)
// against the run's years.
struct ChartLine {
    std::string entity;     // the entity's address: "Nordia", "Nordia/Farm"
    std::string series;
    uint8_t r = 0, g = 0, b = 0;   // the series' own colour
    int dash = 0;           // which of its entity's lines this is: 0 solid, then dashed
    std::vector<double> years;
    std::vector<double> values;   // as many as years; only finite points
    std::string caption;    // the legend's text when not the entity and series

    std::string label() const { return caption.empty() ? entity + " " + series : caption; }
};

// A chart draws its first lines up to this many, and reads only those: Qt Charts takes a
// time that grows with the square of the lines it holds (11 s for 10,000, 50 ms for 500),
// and no one tells more lines apart.
inline constexpr std::size_t MaxChartLines = 500;
inline std::size_t chartLinesDrawn(std::size_t lines) { return std::min(lines, MaxChartLines); }

// Colours that stay apart on white, for lines that have none of their own to tell them apart.
inline constexpr uint8_t ChartPalette[][3] = {{31, 119, 180}, {255, 127, 14},  {44, 160, 44},   {214, 39, 40},
                                              {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {127, 127, 127},
                                              {188, 189, 34},  {23, 190, 207}};

// An entity's address: a government by its Name, others by GovName/Name.
std::string chartEntityAddress(const TalvorEntity& entity);

// What the time graph shows: every visible series of every visible entity, in the time
// graph's drawing order. Each entity's lines take its colour, but an entity whose colour an
// earlier one in the chart has already (as every entity of a model that gives none) takes
// one no other entity there has.
std::vector<ChartLine> visibleChartLines(const TalvorEconomy& economy);

// The series the addresses name (ENTITY@Series, a government by its Name, others by
// GovName/Name; a link's flow by the link's Name), in that order, coloured as above; or why
// one cannot be drawn (one line).
std::variant<std::vector<ChartLine>, std::string> addressedChartLines(const TalvorEconomy& economy,
                                                                      const std::vector<std::string>& addresses);

// One line's value at a year: that of the period nearest to it.
struct ChartReading {
    std::string label;
    double year = 0;
    double amount = 0;
};

// Every drawn line's reading at year; lines with no points, or whose points all lie more than
// half a period's spacing away from year, give none.
std::vector<ChartReading> chartReadings(const std::vector<ChartLine>& lines, double year);

// A reading as a user reads it: "Nordia/Farm Balance 12,345.67 in year 3.25".
std::string readingText(const ChartReading& reading);
// Readings one after the other, "; " between them; readings of one year name it once, first:
// "In year 3: Nordia Balance 0.00; Nordia/Farm Balance 12,345.67".
std::string readingsText(const std::vector<ChartReading>& readings);
