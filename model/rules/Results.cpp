// A run's results: each series' final length and values, the scale, and the document's
// own run put back into the registries' series.

#include "Results.h"

#include "TalvorEconomy.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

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
    const std::size_t inRun = std::min(length, static_cast<std::size_t>(run.n));
    std::size_t k = 0;
    if (s.column != NoIndex) {
        run.readColumn(s.column, s.values, inRun, out);
        k = inRun;
    }
    // Past the run, or untouched by it: what the series started with, then zeros.
    for (const std::size_t given = std::min(length, s.values.size()); k < given; ++k) out[k] = s.values[k];
    std::fill(out + k, out + length, 0.0);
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

// The columns of eight neighbouring entities copied out eight periods at a time. Columns
// of one key lie side by side in a row, so each row gives the eight entities' values of a
// key from one cache line, and their series are few enough to stay in the cache as they fill.
struct Destination {
    uint32_t column;
    double* values;
    std::size_t held;  // periods the series holds; the run's rows may be more
};

using Pair = double __attribute__((vector_size(16)));

Pair loadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void storePair(double* p, Pair v)
{
    std::memcpy(p, &v, sizeof v);
}

// Eight rows of two neighbouring columns into their two series: each pair of rows gives
// both series two values, swapped across as a 2 x 2 block.
void copyEightRowsOfTwo(const double* const* row, uint32_t column, double* a, double* b)
{
    for (std::size_t j = 0; j < 8; j += 2) {
        const Pair upper = loadPair(row[j] + column);
        const Pair lower = loadPair(row[j + 1] + column);
        storePair(a + j, Pair{upper[0], lower[0]});
        storePair(b + j, Pair{upper[1], lower[1]});
    }
}

void copyRows(const RunState& run, std::vector<Destination>& to, std::size_t n)
{
    if (to.empty()) return;
    std::sort(to.begin(), to.end(), [](const Destination& a, const Destination& b) { return a.column < b.column; });
    // Eight rows at a time fill one cache line of each series, while the lines those rows
    // give stay in the cache for the neighbouring columns.
    constexpr std::size_t rowsAtOnce = 8;
    const double* row[rowsAtOnce];
    for (std::size_t k0 = 0; k0 < n; k0 += rowsAtOnce) {
        const std::size_t k1 = std::min(n, k0 + rowsAtOnce);
        for (std::size_t j = 0; j < k1 - k0; ++j) row[j] = run.values + (k0 + j) * run.width;
        for (std::size_t d = 0; d < to.size(); ++d) {
            const Destination& first = to[d];
            if (k1 - k0 == rowsAtOnce && d + 1 < to.size() && to[d + 1].column == first.column + 1 && first.held >= k1 &&
                to[d + 1].held >= k1) {
                copyEightRowsOfTwo(row, first.column, first.values + k0, to[d + 1].values + k0);
                ++d;
                continue;
            }
            const std::size_t end = std::min(k1, first.held);
            for (std::size_t k = k0; k < end; ++k) first.values[k] = row[k - k0][first.column];
        }
    }
}

constexpr std::size_t batch = 8;

// The series and flows of entities begin to end - 1, a batch of neighbours at a time.
void writeEntities(const RunState& run, const std::vector<TalvorEntity*>& entities, std::size_t begin, std::size_t end)
{
    const CompiledTables& t = run.t;
    const std::size_t n = static_cast<std::size_t>(run.n);
    // Rows past the last period run are not made ready: their values are what the run
    // starts them with.
    const std::size_t rows = std::min(n, run.rowsReady);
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
    for (std::size_t ei = begin; ei < end; ++ei) {
        TalvorEntity& e = *entities[ei];
        if ((ei - begin) % batch == 0 && ei > begin) copyBatch();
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
                if (rows < length) run.startingValues(s.column, s.values, rows, length, series.Values.data());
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
            run.startingValues(flow, given, rows, n, link.Flow.Values.data());
            link.R = e.R;
            link.G = e.G;
            link.B = e.B;
            columns.push_back({t.links[t.entities[ei].firstLink + j].flowColumn, link.Flow.Values.data(), rows});
            scaleLater(link.Flow);
        }
    }
    copyBatch();
}

}  // namespace

void writeResults(const RunState& run, TalvorEconomy& economy)
{
    const CompiledTables& t = run.t;
    std::vector<TalvorEntity*> entities = entitiesOf(economy, t.entities.size());
    // Each entity's series are its own, so a large model's are filled by two threads at
    // once, each taking half the entities.
    const bool twoThreads = entities.size() >= 512 && std::thread::hardware_concurrency() >= 2;
    const std::size_t half = twoThreads ? entities.size() / 2 / batch * batch : 0;
    std::future<void> firstHalf;
    if (half > 0) {
        try {
            firstHalf = std::async(std::launch::async, [&] { writeEntities(run, entities, 0, half); });
        } catch (const std::system_error&) {
            writeEntities(run, entities, 0, half);  // no thread to be had
        }
    }
    writeEntities(run, entities, half, entities.size());
    if (firstHalf.valid()) firstHalf.get();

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
