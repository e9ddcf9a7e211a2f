// A run's results: each series' final length and values, the scale, and the document's
// own run put back into the registries' series, copied out of its rows as it goes.

#include "Results.h"

#include "TalvorEconomy.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <pthread.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

void findScale(RunState& run, const ResultCopies& copies)
{
    const std::size_t n = static_cast<std::size_t>(run.n);
    const bool copied = copies.planned == &run.t && copies.rowsCopied >= n;
    double m = run.startMaxCash;
    auto consider = [&m](const std::vector<double>& values) {
        for (double x : values)
            if (x > m) m = x;
    };
    std::vector<double> values;
    for (uint32_t g = 0; g < run.t.governmentCount; ++g) {
        for (const ResultSeries& s : run.t.series[g]) {
            if (s.name != "TotalCash") continue;
            const auto first = copies.copies.begin() + (copied ? copies.firstCopy[g] : 0);
            const auto last = copies.copies.begin() + (copied ? copies.firstCopy[g + 1] : 0);
            const auto copy = std::find_if(first, last, [&s](const ResultCopies::Copy& c) { return c.series == &s; });
            if (copy != last) {
                consider(copies.values[static_cast<std::size_t>(copy - copies.copies.begin())]);
                continue;
            }
            bool exists = false;
            values.resize(finalLength(s, n, exists));
            finalValues(run, s, values.size(), values.data());
            consider(values);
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

// Rows are copied out an epoch at a time. A copy's cache lines begin at a row of its own
// phase, so epoch e gives each copy its rows 8e - 8 + phase to 8e + phase - 1: one whole
// line, which is written past the caches, since nothing reads it soon and the periods
// running meanwhile want the cache for their rows. Epoch e needs rows up to 8e + 7.
constexpr std::size_t rowsPerLine = 64 / sizeof(double);

std::size_t epochCount(std::size_t rows)
{
    return rows / rowsPerLine + 2;
}

void copyLine(const double* const* row, uint32_t column, double* out)
{
#if defined(__SSE2__)
    for (std::size_t j = 0; j < rowsPerLine; j += 2) {
        const __m128d pair = _mm_loadh_pd(_mm_load_sd(row[j] + column), row[j + 1] + column);
        _mm_stream_pd(out + j, pair);
    }
#else
    for (std::size_t j = 0; j < rowsPerLine; ++j) out[j] = row[j][column];
#endif
}

// The first row whose value starts a cache line of the vector.
std::size_t phaseOf(const double* out)
{
    return (rowsPerLine - reinterpret_cast<std::uintptr_t>(out) / sizeof(double)) % rowsPerLine;
}

// Rows begin to end - 1 of one copy, rows[k - base] being row k: whole cache lines past
// the caches, the ends as they fall.
void copyRows(const ResultCopies::Target& target, const double* const* rows, std::ptrdiff_t base, std::size_t begin,
              std::size_t end)
{
    double* out = target.values;
    const uint32_t column = target.column;
    auto row = [&](std::size_t k) { return rows + (static_cast<std::ptrdiff_t>(k) - base); };
    std::size_t k = begin;
    for (; k < end && reinterpret_cast<std::uintptr_t>(out + k) % 64 != 0; ++k) out[k] = (*row(k))[column];
    for (; k + rowsPerLine <= end; k += rowsPerLine) copyLine(row(k), column, out + k);
    for (; k < end; ++k) out[k] = (*row(k))[column];
}

void linesWritten()
{
#if defined(__SSE2__)
    _mm_sfence();  // the lines written past the caches are in memory before anyone reads them
#endif
}

// Epochs e0 to e1 - 1 of the copies c.targets[first..last-1], which go in column order so
// that the rows are read along their length.
void copyEpochs(const RunState& run, ResultCopies& c, std::size_t e0, std::size_t e1, std::size_t first,
                std::size_t last)
{
    const std::size_t window = 2 * rowsPerLine;
    for (std::size_t e = e0; e < e1; ++e) {
        // Rows lo to lo + 15 of the run, as far as it has them.
        const std::ptrdiff_t lo = static_cast<std::ptrdiff_t>(e * rowsPerLine) - static_cast<std::ptrdiff_t>(rowsPerLine);
        const double* rows[window];
        for (std::size_t j = 0; j < window; ++j) {
            const std::ptrdiff_t k = lo + static_cast<std::ptrdiff_t>(j);
            rows[j] = k >= 0 && static_cast<std::size_t>(k) < c.rows ? run.row(static_cast<std::size_t>(k)) : nullptr;
        }
        for (std::size_t x = first; x < last; ++x) {
            const ResultCopies::Target& target = c.targets[x];
            const std::ptrdiff_t phase = static_cast<std::ptrdiff_t>(phaseOf(target.values));
            const std::ptrdiff_t begin = std::max<std::ptrdiff_t>(0, lo + phase);
            const std::ptrdiff_t end = std::min<std::ptrdiff_t>(lo + phase + rowsPerLine, target.fromRun);
            if (begin < end)
                copyRows(target, rows, lo, static_cast<std::size_t>(begin), static_cast<std::size_t>(end));
        }
    }
    linesWritten();
}

// The copies' rows from those of epoch e0 on, each copy in one pass down its rows:
// neighbouring copies read the same lines of the rows, which stay in the cache between them.
void copyRowsFrom(const RunState& run, ResultCopies& c, std::size_t e0, std::size_t first, std::size_t last)
{
    const std::ptrdiff_t lo = static_cast<std::ptrdiff_t>(e0 * rowsPerLine) - static_cast<std::ptrdiff_t>(rowsPerLine);
    std::vector<const double*> rows(c.rows);
    for (std::size_t k = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, lo)); k < c.rows; ++k) rows[k] = run.row(k);
    for (std::size_t x = first; x < last; ++x) {
        const ResultCopies::Target& target = c.targets[x];
        const std::ptrdiff_t begin = std::max<std::ptrdiff_t>(0, lo + static_cast<std::ptrdiff_t>(phaseOf(target.values)));
        copyRows(target, rows.data(), 0, static_cast<std::size_t>(begin), target.fromRun);
    }
    linesWritten();
}

// Which copies a run of n periods fills, and their order by column.
void layOutCopies(const CompiledTables& t, std::size_t n, ResultCopies& c)
{
    c.copies.clear();
    c.firstCopy.clear();
    for (std::size_t ei = 0; ei < t.entities.size(); ++ei) {
        c.firstCopy.push_back(static_cast<uint32_t>(c.copies.size()));
        for (const ResultSeries& s : t.series[ei]) {
            bool exists = false;
            const std::size_t length = finalLength(s, n, exists);
            if (exists && s.column != NoIndex) c.copies.push_back({s.column, static_cast<uint32_t>(length), &s, &s.values});
        }
        const CompiledEntity& e = t.entities[ei];
        for (uint32_t j = e.firstLink; j < e.firstLink + e.linkCount; ++j)
            c.copies.push_back({t.links[j].flowColumn, static_cast<uint32_t>(n), nullptr, &t.loadedFlows[j]});
    }
    c.firstCopy.push_back(static_cast<uint32_t>(c.copies.size()));
    // Each column is one series' or flow's, so the copies fall into column order by where
    // their columns lie, without a sort.
    std::vector<uint32_t> copyOfColumn(t.columnCount, NoIndex);
    for (uint32_t d = 0; d < c.copies.size(); ++d) copyOfColumn[c.copies[d].column] = d;
    c.byColumn.clear();
    for (uint32_t d : copyOfColumn)
        if (d != NoIndex) c.byColumn.push_back(d);
    if (c.byColumn.size() != c.copies.size()) {  // two read one column after all: sort them
        c.byColumn.resize(c.copies.size());
        for (uint32_t d = 0; d < c.byColumn.size(); ++d) c.byColumn[d] = d;
        std::stable_sort(c.byColumn.begin(), c.byColumn.end(),
                         [&](uint32_t a, uint32_t b) { return c.copies[a].column < c.copies[b].column; });
    }
}

// Which copies the run's `rows` first rows fill, each sized and given its values past
// them. Reads nothing the periods write, so it may go on while they run.
void planCopies(const RunState& run, ResultCopies& c, std::size_t rows)
{
    const CompiledTables& t = run.t;
    const std::size_t n = static_cast<std::size_t>(run.n);
    if (c.layoutOf != &t || c.layoutPeriods != n) {
        c.boundTo = nullptr;
        layOutCopies(t, n, c);
        c.layoutOf = &t;
        c.layoutPeriods = n;
    }
    c.values.resize(c.copies.size());

    // Past the rows the run gives: what the series or flow starts with.
    c.valuesHeld = 0;
    for (std::size_t d = 0; d < c.copies.size(); ++d) {
        const ResultCopies::Copy& copy = c.copies[d];
        std::vector<double>& v = c.values[d];
        v.resize(copy.length);
        c.valuesHeld += copy.length;
        if (rows < v.size()) run.startingValues(copy.column, *copy.given, rows, v.size(), v.data());
    }
    c.targets.resize(c.copies.size());
    for (std::size_t x = 0; x < c.targets.size(); ++x) {
        const uint32_t copy = c.byColumn[x];
        c.targets[x] = {c.values[copy].data(), c.copies[copy].column,
                        static_cast<uint32_t>(std::min<std::size_t>(c.copies[copy].length, rows))};
    }
    c.rows = rows;
    c.rowsCopied = 0;
    c.planned = &t;
}

// The copies of this run's first `rows` rows, made now where they are not yet: by two
// threads for a large model, each taking half the columns.
void completeCopies(const RunState& run, ResultCopies& c, std::size_t rows)
{
    if (c.planned != &run.t || c.rows != rows) planCopies(run, c, rows);
    if (c.rowsCopied >= rows) return;
    if (!run.keepsEveryRow()) throw std::logic_error("the rows of a run that keeps only its last ones were not copied out");
    const std::size_t count = c.targets.size();
    const bool twoThreads = worthTwoThreads(run.t);
    const std::size_t half = twoThreads ? count / 2 : 0;
    std::future<void> firstHalf;
    if (half > 0) {
        try {
            firstHalf = std::async(std::launch::async, [&] { copyRowsFrom(run, c, 0, 0, half); });
        } catch (const std::system_error&) {
            copyRowsFrom(run, c, 0, 0, half);  // no thread to be had
        }
    }
    copyRowsFrom(run, c, 0, half, count);
    if (firstHalf.valid()) firstHalf.get();
    c.rowsCopied = rows;
}

constexpr std::size_t batch = 8;

// Where the results go in the economy: each series the run fills, made where the entity
// has none yet, and each series an earlier run made that this one leaves as loaded.
void findDestinations(const RunState& run, ResultCopies& c, TalvorEconomy& economy)
{
    const CompiledTables& t = run.t;
    const std::size_t n = static_cast<std::size_t>(run.n);
    c.entities = entitiesOf(economy, t.entities.size());
    c.destinations.clear();
    c.firstDestination.assign(t.entities.size() + 1, 0);
    for (std::size_t ei = 0; ei < t.entities.size(); ++ei) {
        auto& all = c.entities[ei]->Data.Series;
        std::vector<ResultCopies::Destination>& found = c.destinations;
        auto known = all.begin();
        auto leftAsLoaded = [&](const std::string* name) {
            for (; known != all.end() && (!name || known->first < *name); ++known) found.push_back({&known->second, nullptr});
        };
        for (const ResultSeries& s : t.series[ei]) {
            bool exists = false;
            finalLength(s, n, exists);
            if (!exists) continue;
            if (known == all.end() || known->first != s.name) {
                leftAsLoaded(&s.name);
                if (known == all.end() || known->first != s.name)
                    known = all.emplace_hint(known, s.name, TalvorEntityDataTimeSeries{});
            }
            found.push_back({&known->second, &s});
            ++known;
        }
        leftAsLoaded(nullptr);
        c.firstDestination[ei + 1] = static_cast<uint32_t>(found.size());
    }
}

// Each series and flow its results: a copy swapped in, or values read out of the run. A
// finished run's scale divides the series that are drawn, the visible ones; the others
// hold no scaled values until they are shown.
void writeEntities(const RunState& run, ResultCopies& c, std::size_t begin, std::size_t end)
{
    const CompiledTables& t = run.t;
    const std::size_t n = static_cast<std::size_t>(run.n);
    auto scale = [&](TalvorEntityDataTimeSeries& series) {
        if (!run.finished) return;
        if (series.Visible)
            series.rescale(run.scale);
        else
            series.ScaledValues.clear();
    };
    // The series lie wherever the model put them: asked for a few ahead, they arrive
    // together rather than one after another.
    constexpr std::size_t ahead = 8;
    const std::size_t last = c.firstDestination[end];
    std::size_t d = c.firstCopy[begin];
    std::vector<double> startingValues;
    for (std::size_t ei = begin; ei < end; ++ei) {
        TalvorEntity& e = *c.entities[ei];
        if (e.Links.size() != t.entities[ei].linkCount)
            throw std::logic_error("the model changed since it was compiled; compile it again before writing results");
        for (std::size_t k = c.firstDestination[ei]; k < c.firstDestination[ei + 1]; ++k) {
            if (k + ahead < last) {
                // Each spans two cache lines.
                for (const void* p : {static_cast<const void*>(c.destinations[k + ahead].series),
                                      static_cast<const void*>(c.destinations[k + ahead].from)}) {
                    if (!p) continue;
                    __builtin_prefetch(p);
                    __builtin_prefetch(static_cast<const char*>(p) + 64);
                }
            }
            TalvorEntityDataTimeSeries& series = *c.destinations[k].series;
            const ResultSeries* s = c.destinations[k].from;
            if (!s) {
                series.restoreLoaded();  // an earlier run made it, this one does not
                scale(series);
                continue;
            }
            if (s->column == NoIndex) {
                // What it starts with, which the last run most likely left there already:
                // comparing costs less than writing it again. Bit for bit, as a write would.
                bool exists = false;
                startingValues.resize(finalLength(*s, n, exists));
                finalValues(run, *s, startingValues.size(), startingValues.data());
                if (series.Values.size() != startingValues.size() ||
                    (!startingValues.empty() &&
                     std::memcmp(series.Values.data(), startingValues.data(), startingValues.size() * sizeof(double)) != 0))
                    series.Values = startingValues;
            } else {
                series.Values.swap(c.values[d++]);
            }
            if (s->kindSeries) {
                series.Name = s->name;
                series.R = e.R;
                series.G = e.G;
                series.B = e.B;
            }
            if (s->shownAfterRun) series.Visible = true;
            scale(series);
        }
        // The link amounts of the last period run, as the entity keeps them.
        const auto amounts = run.linkAmounts.begin() + t.entities[ei].firstLink;
        e.LinkAmounts.assign(amounts, amounts + static_cast<std::ptrdiff_t>(e.Links.size()));
        for (TalvorEntityLink& link : e.Links) {
            link.Flow.Values.swap(c.values[d++]);
            link.R = e.R;
            link.G = e.G;
            link.B = e.B;
            scale(link.Flow);
        }
    }
}

}  // namespace

std::size_t ResultCopies::bytes() const
{
    return valuesHeld * sizeof(double);
}

std::future<void> planCopiesMeanwhile(const RunState& run, ResultCopies& copies)
{
    const std::size_t rows = static_cast<std::size_t>(run.n);
    try {
        return std::async(std::launch::async, [&run, &copies, rows] { planCopies(run, copies, rows); });
    } catch (const std::system_error&) {
        return {};  // no thread to be had: the copies are planned after the run, as ever
    }
}

bool worthTwoThreads(const CompiledTables& t)
{
    return t.entities.size() >= 512 && std::thread::hardware_concurrency() >= 2;
}

bool copyRowsMeanwhile(const CompiledTables& t)
{
    // The copying reads sixteen rows at a time: wider rows than these would push the
    // periods' own rows out of the shared cache, and the periods would wait on memory.
    constexpr std::size_t widestRowBytes = std::size_t{4} << 20;
    return worthTwoThreads(t) && t.columnCount * sizeof(double) <= widestRowBytes;
}

namespace {

// Rows made ready ahead of the period that needs them: enough that a block of copying
// between two looks at the periods never makes them wait.
constexpr std::size_t rowsAhead = 4;
// The copies are made this many at a time, between which the thread sees to the rows.
constexpr std::size_t copiesAtOnce = 16384;

}  // namespace

RowsReadyAheadCopiedBehind::RowsReadyAheadCopiedBehind(RunState& run, ResultCopies& copies)
    : run_(run), copies_(copies), rowsReady_(run.rowsReady), finalRows_(static_cast<std::size_t>(run.periodsRun))
{
    copies_.planned = nullptr;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "brennic-rows");  // for profilers and debuggers
        try {
            work();
        } catch (...) {
            failure_ = std::current_exception();
            copies_.planned = nullptr;
            rowsReady_.store(failed);
            rowsReady_.notify_one();
        }
    });
}

RowsReadyAheadCopiedBehind::~RowsReadyAheadCopiedBehind()
{
    if (thread_.joinable()) stopWork();
}

void RowsReadyAheadCopiedBehind::stopWork()
{
    stop_ = true;
    finalRows_.store(SIZE_MAX);
    finalRows_.notify_one();
    thread_.join();
    copies_.planned = nullptr;  // whatever was copied is of a run that did not end
}

void RowsReadyAheadCopiedBehind::awaitRow(int32_t period)
{
    const std::size_t row = static_cast<std::size_t>(period);
    std::size_t ready = rowsReady_.load(std::memory_order_acquire);
    while (ready <= row) {
        rowsReady_.wait(ready, std::memory_order_acquire);
        ready = rowsReady_.load(std::memory_order_acquire);
    }
    if (ready == failed) {
        stopWork();
        std::rethrow_exception(failure_);
    }
}

void RowsReadyAheadCopiedBehind::periodRan(int32_t period)
{
    finalRows_.store(static_cast<std::size_t>(period), std::memory_order_release);
    finalRows_.notify_one();
}

void RowsReadyAheadCopiedBehind::finish()
{
    // The epochs only the end makes ready are copied by both threads, each half the copies.
    const bool share = planned_.load(std::memory_order_acquire);
    mainShares_.store(share, std::memory_order_relaxed);
    finalRows_.store(static_cast<std::size_t>(run_.n), std::memory_order_release);
    finalRows_.notify_one();
    if (share) {
        try {
            copyRowsFrom(run_, copies_, lastEpochs_, half_, copies_.targets.size());
        } catch (...) {
            stopWork();
            throw;
        }
    }
    thread_.join();
    if (failure_) std::rethrow_exception(failure_);
}

void RowsReadyAheadCopiedBehind::work()
{
    const std::size_t n = static_cast<std::size_t>(run_.n);
    const std::size_t held = run_.keepsEveryRow() ? n : run_.rowMask + 1;
    std::size_t epoch = 0, next = 0;  // the next copies to make: targets[next...] of the epoch
    std::size_t made = rowsReady_.load();
    // Rows ahead of the periods, as far as the held rows allow: the epoch being copied
    // still needs rows from 8e - 8 on.
    auto rowsToMake = [&](std::size_t rows) {
        const std::size_t needed = epoch * rowsPerLine > rowsPerLine ? epoch * rowsPerLine - rowsPerLine : 0;
        return std::min({n, rows + 1 + rowsAhead, needed + held});
    };
    auto makeRowsReady = [&](std::size_t rows) {
        for (const std::size_t to = rowsToMake(rows); made < to; ++made) {
            makeRowReady(run_, made);  // on fresh memory, here rather than in a period
            rowsReady_.store(made + 1, std::memory_order_release);
            rowsReady_.notify_one();
        }
    };
    makeRowsReady(finalRows_.load(std::memory_order_acquire));
    planCopies(run_, copies_, n);
    const std::size_t epochs = epochCount(n);
    const std::size_t count = copies_.targets.size();
    // Epoch e is ready once rows up to 8e + 7 are final; the last period leaves row n-1 to
    // the end, and the epochs that need it are copied then.
    auto ready = [&](std::size_t rows) { return std::min(epochs, rows / rowsPerLine); };
    const std::size_t lastEpochs = ready(n - 1);
    lastEpochs_ = lastEpochs;
    half_ = count / 2;
    planned_.store(true, std::memory_order_release);
    while (epoch < lastEpochs) {
        std::size_t rows = finalRows_.load(std::memory_order_acquire);
        while (ready(rows) == epoch && made >= rowsToMake(rows)) {
            finalRows_.wait(rows, std::memory_order_acquire);
            rows = finalRows_.load(std::memory_order_acquire);
        }
        if (stop_) return;
        makeRowsReady(rows);
        if (ready(rows) == epoch) continue;
        const std::size_t last = std::min(count, next + copiesAtOnce);
        copyEpochs(run_, copies_, epoch, epoch + 1, next, last);
        next = last;
        if (next == count) {
            ++epoch;
            next = 0;
        }
    }
    for (std::size_t rows = finalRows_.load(std::memory_order_acquire); rows < n;
         rows = finalRows_.load(std::memory_order_acquire)) {
        makeRowsReady(rows);
        finalRows_.wait(rows, std::memory_order_acquire);
    }
    if (stop_) return;
    copyRowsFrom(run_, copies_, lastEpochs, 0, mainShares_.load(std::memory_order_relaxed) ? half_ : count);
    copies_.rowsCopied = n;
}

void writeResults(const RunState& run, ResultCopies& copies, TalvorEconomy& economy)
{
    const CompiledTables& t = run.t;
    // Rows past the last period run are not made ready: their values are what the run
    // starts them with.
    completeCopies(run, copies, std::min(static_cast<std::size_t>(run.n), run.rowsReady));
    // The copies are spent whatever happens next.
    copies.planned = nullptr;
    if (copies.boundTo != &economy) {
        findDestinations(run, copies, economy);
        copies.boundTo = &economy;
    }
    const std::size_t count = t.entities.size();
    // Each entity's series are its own, so a large model's are filled by two threads at
    // once, each taking half the entities.
    const bool twoThreads = worthTwoThreads(t);
    const std::size_t half = twoThreads ? count / 2 / batch * batch : 0;
    std::future<void> firstHalf;
    if (half > 0) {
        try {
            firstHalf = std::async(std::launch::async, [&] { writeEntities(run, copies, 0, half); });
        } catch (const std::system_error&) {
            writeEntities(run, copies, 0, half);  // no thread to be had
        }
    }
    writeEntities(run, copies, half, count);
    if (firstHalf.valid()) firstHalf.get();

    std::size_t k = 0;
    for (TalvorEntity* e : copies.entities)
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
