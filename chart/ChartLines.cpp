/*
 * Builds the lists of chart lines from a TalvorEconomy and reads values off them.
 * visibleChartLines takes every plotted series, and addressedChartLines takes the series named by
 * addresses, stopping at the first address that fails. Both make each line with lineOf, number
 * each entity's lines for dashing, then recolour through colourEntitiesApart so that two entities
 * never share a colour. chartReadings finds each drawn line's point nearest a year, and
 * readingText and readingsText put those readings into words.
 */
#include "ChartLines.h"

#include "ForEachEntity.h"
#include "ModelAddress.h"
#include "NumberFormat.h"
#include "TalvorEconomy.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace {

ChartLine lineOf(const TalvorEconomy& economy, const TalvorEntity& entity, const std::string& series,
                 const TalvorEntityDataTimeSeries& values, int dash)
{
    ChartLine line;
    line.entity = chartEntityAddress(entity);
    line.series = series;
    // The chart is drawn on white, where black shows as it is.
    line.r = values.R;
    line.g = values.G;
    line.b = values.B;
    line.dash = dash;
    // Values are paired with TimeAxis index by index, up to the shorter of the two. A point is
    // skipped when its year or its value is not finite, so years and values always have the same
    // length.
    const std::size_t n = std::min(values.Values.size(), economy.TimeAxis.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(economy.TimeAxis[i]) || !std::isfinite(values.Values[i])) continue;
        line.years.push_back(economy.TimeAxis[i]);
        line.values.push_back(values.Values[i]);
    }
    return line;
}

const TalvorEntity* findEntity(const TalvorEconomy& economy, const EntityName& name)
{
    // An empty government part names a government itself.
    if (name.government.empty()) {
        const auto found = economy.governments.find(name.name);
        return found == economy.governments.end() ? nullptr : &found->second;
    }
    // Producers are searched before consumers, so if a producer and a consumer share a name, the
    // producer is found.
    for (const auto* registry : {&economy.producers, &economy.consumers}) {
        const auto group = registry->find(name.government);
        if (group == registry->end()) continue;
        const auto found = group->second.find(name.name);
        if (found != group->second.end()) return &found->second;
    }
    return nullptr;
}

// Without creating anything: a link's flow by the link's Name first, as the run finds them.
const TalvorEntityDataTimeSeries* findSeries(const TalvorEntity& entity, const std::string& name)
{
    // A link and a series with the same name resolve to the link's flow.
    for (const TalvorEntityLink& link : entity.Links)
        if (link.Name == name) return &link.Flow;
    const auto found = entity.Data.Series.find(name);
    return found == entity.Data.Series.end() ? nullptr : &found->second;
}

using Colour = std::array<uint8_t, 3>;

Colour colourOf(const ChartLine& line)
{
    return {line.r, line.g, line.b};
}

// The palette's colours, then hues a golden angle apart at two thirds of full value, which
// keeps every hue readable on white: the next of them after `tried` that no line has.
Colour unusedColour(const std::set<Colour>& used, int& tried)
{
    constexpr int paletteSize = static_cast<int>(std::size(ChartPalette));
    Colour c{};
    // A chart draws at most MaxChartLines lines: far fewer than the colours tried.
    for (const int last = tried + 4 * static_cast<int>(MaxChartLines); tried < last;) {
        const int k = tried++;
        if (k < paletteSize) {
            c = {ChartPalette[k][0], ChartPalette[k][1], ChartPalette[k][2]};
        } else {
            // The first generated colour is k = 10: a hue of 137.508° / 60 = 2.2918, which falls
            // in sector 2, giving {0, 1, x} with x = 0.2918, or {0, 170, 49}.
            const double hue = std::fmod((k - paletteSize + 1) * 137.508, 360.0) / 60.0;
            const double x = 1 - std::fabs(std::fmod(hue, 2.0) - 1);
            const double rgb[6][3] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
            const double* f = rgb[static_cast<int>(hue) % 6];
            // 170 is two thirds of 255.
            c = {static_cast<uint8_t>(170 * f[0]), static_cast<uint8_t>(170 * f[1]), static_cast<uint8_t>(170 * f[2])};
        }
        if (!used.count(c)) break;
    }
    return c;
}

// Of the lines the chart draws: a colour belongs to the first entity whose line shows it;
// another entity's line of that colour takes one that no line shows, the same for each of
// its lines of that colour.
void colourEntitiesApart(std::vector<ChartLine>& lines)
{
    const std::size_t drawn = chartLinesDrawn(lines.size());
    std::set<Colour> used;
    // Every drawn line's own colour is reserved before any recolouring starts, so a new colour
    // also avoids colours of lines that come later.
    for (std::size_t k = 0; k < drawn; ++k) used.insert(colourOf(lines[k]));
    std::map<Colour, std::string> owner;
    std::map<std::pair<std::string, Colour>, Colour> given;
    int tried = 0;
    for (std::size_t k = 0; k < drawn; ++k) {
        ChartLine& line = lines[k];
        Colour colour = colourOf(line);
        const auto [o, first] = owner.emplace(colour, line.entity);
        if (!first && o->second != line.entity) {
            // The replacement is keyed by entity and original colour, so all of an entity's lines
            // in that colour share one new colour. If A and B are both black, A keeps black and B
            // takes the first palette colour that no line shows.
            const auto [g, fresh] = given.emplace(std::pair{line.entity, colour}, Colour{});
            if (fresh) {
                g->second = unusedColour(used, tried);
                used.insert(g->second);
                // The new colour is recorded as this entity's, so a later line of this entity in
                // that colour keeps it.
                owner.emplace(g->second, line.entity);
            }
            colour = g->second;
        }
        line.r = colour[0], line.g = colour[1], line.b = colour[2];
    }
}

}  // namespace

std::string chartEntityAddress(const TalvorEntity& entity)
{
    EntityName name;
    name.name = entity.Name;
    if (entity.Kind != EntityKind::Government) name.government = entity.GovName;
    return formatAddress(name);
}

std::vector<ChartLine> visibleChartLines(const TalvorEconomy& economy)
{
    std::vector<ChartLine> lines;
    const TalvorEntity* last = nullptr;
    int dash = 0;
    forEachPlottedSeries(economy, [&](const TalvorEntity& entity, const TalvorEntityDataTimeSeries& series, bool) {
        // Dash numbering restarts whenever the entity changes, so each entity's lines are numbered
        // in the order they arrive.
        if (&entity != last) dash = 0;
        last = &entity;
        lines.push_back(lineOf(economy, entity, series.Name, series, dash++));
    });
    colourEntitiesApart(lines);
    return lines;
}

std::variant<std::vector<ChartLine>, std::string> addressedChartLines(const TalvorEconomy& economy,
                                                                      const std::vector<std::string>& addresses)
{
    std::vector<ChartLine> lines;
    std::vector<std::pair<std::string, int>> dashes;   // lines so far per entity
    for (const std::string& text : addresses) {
        AddressParse<SeriesAddress> parsed = parseSeriesAddress(text);
        if (auto* why = std::get_if<std::string>(&parsed)) return *why;
        const SeriesAddress& address = std::get<SeriesAddress>(parsed);
        const TalvorEntity* entity = findEntity(economy, address.entity);
        if (!entity) return "the model has no entity " + formatAddress(address.entity) + " (in \"" + text + "\")";
        const TalvorEntityDataTimeSeries* series = findSeries(*entity, address.series);
        if (!series)
            return formatAddress(address.entity) + " has no series or link named \"" + address.series + "\"";
        const std::string key = formatAddress(address.entity);
        // Counts are kept per formatted address for the whole list: for A@x, B@y, A@z, A's lines
        // get dash 0 and then dash 1.
        auto at = std::find_if(dashes.begin(), dashes.end(), [&](const auto& d) { return d.first == key; });
        if (at == dashes.end()) at = dashes.insert(dashes.end(), {key, 0});
        lines.push_back(lineOf(economy, *entity, address.series, *series, at->second++));
    }
    colourEntitiesApart(lines);
    return lines;
}

std::vector<ChartReading> chartReadings(const std::vector<ChartLine>& lines, double year)
{
    std::vector<ChartReading> readings;
    // A year that is not finite gives no readings.
    if (!std::isfinite(year)) return readings;
    for (std::size_t k = 0; k < chartLinesDrawn(lines.size()); ++k) {
        const ChartLine& line = lines[k];
        const std::vector<double>& years = line.years;
        if (years.empty()) continue;
        // The search relies on years ascending, in TimeAxis order. It starts at the first year at
        // or after year, then steps back when there is no such year or the one before is strictly
        // nearer; ties go to the later year.
        const auto after = std::lower_bound(years.begin(), years.end(), year);
        std::size_t i = static_cast<std::size_t>(after - years.begin());
        if (i == years.size() || (i > 0 && year - years[i - 1] < years[i] - year)) --i;
        // The mean spacing of the years. For years 0, 1, 2, year 1.4 picks 1, since 0.4 < 0.6, and
        // 0.4 ≤ 0.5 gives a reading; year 3 picks 2, which is 1 away, more than 0.5, so it gives
        // none. A single point uses a spacing of 1.
        const double spacing = years.size() > 1 ? (years.back() - years.front()) / double(years.size() - 1) : 1.0;
        if (std::fabs(years[i] - year) > spacing / 2) continue;
        readings.push_back({line.label(), years[i], line.values[i]});
    }
    return readings;
}

std::string readingText(const ChartReading& reading)
{
    return reading.label + " " + formatAmount(reading.amount) + " in year " + formatGeneral6(reading.year);
}

std::string readingsText(const std::vector<ChartReading>& readings)
{
    if (readings.empty()) return {};
    // Years are compared exactly; the year is named once only when every reading has the very same
    // year.
    const bool oneYear = std::all_of(readings.begin(), readings.end(),
                                     [&](const ChartReading& r) { return r.year == readings.front().year; });
    std::string text = oneYear ? "In year " + formatGeneral6(readings.front().year) + ": " : std::string();
    for (std::size_t k = 0; k < readings.size(); ++k) {
        if (k > 0) text += "; ";
        const ChartReading& r = readings[k];
        text += oneYear ? r.label + " " + formatAmount(r.amount) : readingText(r);
    }
    return text;
}
