// A run's results: each series' final length and values, the scale, and the document's
// own run put back into the registries' series.

#include "Results.h"

#include "TalvorEconomy.h"

#include <algorithm>
#include <stdexcept>

std::size_t finalLength(const ResultSeries& s, std::size_t n, bool& exists)
{
    if (s.kindSeries) {
        exists = true;
        return n;
    }
    std::size_t length = s.values.size();
    exists = s.loaded;
    auto reach = [&](std::size_t held) {
        length = std::max(length, held);
        exists = true;
    };
    if (s.startTouch) reach(1);
    if (s.firstAtPeriod != UINT8_MAX && n - 1 >= s.firstAtPeriod) reach(n);
    if (s.firstAtPrevious != UINT8_MAX && n - 1 >= s.firstAtPrevious) reach(n - 1);
    return length;
}

void finalValues(const RunState& run, const ResultSeries& s, std::size_t length, double* out)
{
    const std::size_t n = static_cast<std::size_t>(run.n);
    for (std::size_t k = 0; k < length; ++k) {
        if (s.column != NoIndex && k < n)
            out[k] = run.valueAt(s.column, k, s.values);
        else
            out[k] = k < s.values.size() ? s.values[k] : 0.0;
    }
}

void findScale(RunState& run)
{
    double m = run.startMaxCash;
    std::vector<double> values;
    for (uint32_t g = 0; g < run.t.governmentCount; ++g) {
        for (const ResultSeries& s : run.t.series[g]) {
            if (s.name != "TotalCash") continue;
            bool exists = false;
            values.resize(finalLength(s, static_cast<std::size_t>(run.n), exists));
            finalValues(run, s, values.size(), values.data());
            for (double v : values)
                if (v > m) m = v;
        }
    }
    run.maxTotalCash = m;
    run.scale = m / 100;
}

namespace {

// The registries' entities in the compiled model's order.
std::vector<TalvorEntity*> entitiesOf(TalvorEconomy& economy, std::size_t expected)
{
    std::vector<TalvorEntity*> order;
    order.reserve(expected);
    for (auto& [name, e] : economy.governments) order.push_back(&e);
    for (GroupedEntityRegistry* registry : {&economy.producers, &economy.consumers})
        for (auto& [gov, group] : *registry)
            for (auto& [name, e] : group) order.push_back(&e);
    if (order.size() != expected)
        throw std::logic_error("the model changed since it was compiled; compile it again before writing results");
    return order;
}

// The columns of eight neighbouring entities copied out period by period. Columns of one
// key lie side by side in a row, so each row gives the eight entities' values of a key
// from one cache line, and their series are few enough to stay in the cache as they fill.
struct Destination {
    uint32_t column;
    double* values;
    std::size_t held;  // periods the series holds; the run's rows may be more
};

void copyRows(const RunState& run, std::vector<Destination>& to, std::size_t n)
{
    if (to.empty()) return;
    std::sort(to.begin(), to.end(), [](const Destination& a, const Destination& b) { return a.column < b.column; });
    // Eight rows at a time fill one cache line of each series, while the lines those rows
    // give stay in the cache for the neighbouring columns.
    constexpr std::size_t rowsAtOnce = 8;
    for (std::size_t k0 = 0; k0 < n; k0 += rowsAtOnce) {
        const std::size_t k1 = std::min(n, k0 + rowsAtOnce);
        for (const Destination& d : to) {
            const double* from = run.values + d.column;
            const std::size_t end = std::min(k1, d.held);
            for (std::size_t k = k0; k < end; ++k) d.values[k] = from[k * run.width];
        }
    }
}

}  // namespace

void writeResults(const RunState& run, TalvorEconomy& economy)
{
    const CompiledTables& t = run.t;
    const std::size_t n = static_cast<std::size_t>(run.n);
    std::vector<TalvorEntity*> entities = entitiesOf(economy, t.entities.size());
    // Rows past the last period run are not made ready: their values are what the run
    // starts them with.
    const std::size_t rows = std::min(n, run.rowsReady);
    constexpr std::size_t batch = 8;
    std::vector<Destination> columns;
    // A finished run's scale divides the series that are drawn, the visible ones, once
    // their values are in and still in the cache; the others hold no scaled values until
    // they are shown.
    std::vector<TalvorEntityDataTimeSeries*> drawn;
    auto scaleLater = [&](TalvorEntityDataTimeSeries& series) {
        if (!run.finished) return;
        if (series.Visible)
            drawn.push_back(&series);
        else
            series.ScaledValues.clear();
    };
    auto copyBatch = [&] {
        copyRows(run, columns, rows);
        columns.clear();
        for (TalvorEntityDataTimeSeries* series : drawn) series->rescale(run.scale);
        drawn.clear();
    };
    for (std::size_t ei = 0; ei < entities.size(); ++ei) {
        TalvorEntity& e = *entities[ei];
        if (ei % batch == 0 && ei > 0) copyBatch();
        auto known = e.Data.Series.begin();
        // Series that an earlier run made but this one does not go back to what was loaded.
        auto restoreUpTo = [&](const std::string* name) {
            for (; known != e.Data.Series.end() && (!name || known->first < *name); ++known) {
                known->second.restoreLoaded();
                scaleLater(known->second);
            }
        };
        for (const ResultSeries& s : t.series[ei]) {
            bool exists = false;
            const std::size_t length = finalLength(s, n, exists);
            if (!exists) continue;
            if (known == e.Data.Series.end() || known->first != s.name) {
                restoreUpTo(&s.name);
                if (known == e.Data.Series.end() || known->first != s.name)
                    known = e.Data.Series.emplace_hint(known, s.name, TalvorEntityDataTimeSeries{});
            }
            TalvorEntityDataTimeSeries& series = known->second;
            ++known;
            series.Values.resize(length);
            if (s.column == NoIndex) {
                finalValues(run, s, length, series.Values.data());
            } else {
                for (std::size_t k = rows; k < length; ++k) series.Values[k] = run.startingValue(s.column, k, s.values);
                columns.push_back({s.column, series.Values.data(), std::min(length, rows)});
            }
            if (s.kindSeries) {
                series.Name = s.name;
                series.R = e.R;
                series.G = e.G;
                series.B = e.B;
            }
            if (s.shownAfterRun) series.Visible = true;
            scaleLater(series);
        }
        restoreUpTo(nullptr);
        // The link amounts of the last period run, as the entity keeps them.
        const auto amounts = run.linkAmounts.begin() + t.entities[ei].firstLink;
        e.LinkAmounts.assign(amounts, amounts + static_cast<std::ptrdiff_t>(e.Links.size()));
        for (std::size_t j = 0; j < e.Links.size(); ++j) {
            TalvorEntityLink& link = e.Links[j];
            link.Flow.Values.resize(n);
            const uint32_t flow = t.links[t.entities[ei].firstLink + j].flowColumn;
            const std::vector<double>& given = t.loadedFlows[t.entities[ei].firstLink + j];
            for (std::size_t k = rows; k < n; ++k) link.Flow.Values[k] = run.startingValue(flow, k, given);
            link.R = e.R;
            link.G = e.G;
            link.B = e.B;
            columns.push_back({t.links[t.entities[ei].firstLink + j].flowColumn, link.Flow.Values.data(), rows});
            scaleLater(link.Flow);
        }
    }
    copyBatch();

    std::size_t k = 0;
    for (TalvorEntity* e : entities)
        for (auto& [name, product] : e->Data.Products) {
            const ProductState& state = run.products[k++];
            product.UnitPrice = state.UnitPrice;
            product.WageRate = state.WageRate;
            product.SoldUnits = state.SoldUnits;
            product.LabourUnits = state.LabourUnits;
        }
    economy.PeriodCount = run.n;
    economy.TimeAxis = run.timeAxis;
}
