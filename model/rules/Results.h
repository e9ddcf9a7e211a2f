#pragma once

// Internal: a run's results read out of its rows, and put into or taken from the registries.

#include "RunState.h"

#include <atomic>
#include <exception>
#include <future>
#include <thread>

class TalvorEconomy;
class TalvorEntity;
class TalvorEntityDataTimeSeries;

// How long the series ends after a run of n periods, and whether it exists at all.
std::size_t finalLength(const ResultSeries& s, std::size_t n, bool& exists);
void finalValues(const RunState& run, const ResultSeries& s, std::size_t length, double* out);

// The document's series and flows that a run's columns fill, each copied out of the rows
// into a vector of its own; writing the results swaps those vectors into the series, and
// the vectors the series held come back to be filled by the next run.
struct ResultCopies {
    struct Copy {
        uint32_t column;
        uint32_t length;                    // the series' final length
        const ResultSeries* series;         // none for a flow
        const std::vector<double>* given;   // what it starts with past the run's rows
    };
    std::vector<Copy> copies;          // entity by entity, as writeResults meets them
    std::vector<uint32_t> firstCopy;   // per entity, and one past the last
    std::vector<uint32_t> byColumn;    // the copies in column order, as the rows give them
    std::vector<std::vector<double>> values;  // per copy
    // In column order, where each copy's values go: its vector's, while it holds them.
    struct Target {
        double* values;
        uint32_t column;
        uint32_t fromRun;  // rows it takes from the run
    };
    std::vector<Target> targets;
    const CompiledTables* layoutOf = nullptr;  // copies, firstCopy and byColumn are of this model
    std::size_t layoutPeriods = 0;              // and this many periods
    const CompiledTables* planned = nullptr;    // the run's values are going in; none if stale
    // Where the results go in the document, found by the first write of a layout into an
    // economy and kept for the next: map nodes stay put until the model changes, and a
    // changed model is compiled again, which lays the copies out afresh. Per entity, its
    // series in name order; `from` is what fills one, none for a series the run leaves as
    // loaded.
    struct Destination {
        TalvorEntityDataTimeSeries* series;
        const ResultSeries* from;
    };
    const TalvorEconomy* boundTo = nullptr;  // none: not yet found for this layout
    std::vector<TalvorEntity*> entities;      // in the compiled model's order
    std::vector<Destination> destinations;
    std::vector<uint32_t> firstDestination;  // per entity, and one past the last
    std::size_t rows = 0;        // the rows they take from the run; after them, starting values
    std::size_t rowsCopied = 0;  // rows 0 to rowsCopied - 1 are in

    // The values the copies were last sized for, which the next run sizes them for again:
    // counted as they are sized rather than asked of every vector afterwards.
    std::size_t valuesHeld = 0;
    std::size_t bytes() const;
};

// The other thread of a large run: it makes rows ready a few periods ahead of the periods
// and copies them out behind them, so that the run's results are in their vectors when
// its last period ends, and the run need hold only the rows between. Row k is final once
// period k+1 has run: a period writes its own row and the one before. Destroyed before
// finish(), it stops and leaves the copies stale.
class RowsReadyAheadCopiedBehind {
public:
    RowsReadyAheadCopiedBehind(RunState& run, ResultCopies& copies);
    ~RowsReadyAheadCopiedBehind();
    RowsReadyAheadCopiedBehind(const RowsReadyAheadCopiedBehind&) = delete;
    RowsReadyAheadCopiedBehind& operator=(const RowsReadyAheadCopiedBehind&) = delete;

    // Returns once row `period` is ready for its period.
    void awaitRow(int32_t period);
    void periodRan(int32_t period);
    // After the last period: copies the rest and waits; throws what the thread threw.
    void finish();

private:
    void work();
    void stopWork();

    RunState& run_;
    ResultCopies& copies_;
    static constexpr std::size_t failed = SIZE_MAX;
    std::atomic<std::size_t> rowsReady_;   // made by the thread; `failed` once it failed
    std::atomic<std::size_t> finalRows_;   // rows no period writes any more
    std::atomic<bool> stop_{false};
    // Once planned_, the copies and these are the thread's to read: the epochs left to the
    // end, and where the main thread's half of their copies begins, if it takes one.
    std::atomic<bool> planned_{false};
    std::atomic<bool> mainShares_{false};
    std::size_t lastEpochs_ = 0, half_ = 0;
    std::exception_ptr failure_;
    std::thread thread_;
};

// Sizes the vectors for a whole run's copies and gives them their values past its rows,
// on a thread of its own, while the periods run: it reads nothing they write. An invalid
// future where no thread is to be had.
std::future<void> planCopiesMeanwhile(const RunState& run, ResultCopies& copies);

// Whether a run of these tables is large enough for two threads to share the copying,
// and whether, and not too large, to have its rows copied out meanwhile.
bool worthTwoThreads(const CompiledTables& t);
bool copyRowsMeanwhile(const CompiledTables& t);
// The rows such a run holds, a power of two: the copying's sixteen, the rows made ready
// ahead, and room for the copying to fall behind a little.
inline constexpr std::size_t RowsHeldWhileCopied = 32;

// Every series and flow as the run leaves it, link amounts, products, period count and
// time axis. The copies not yet made from this run's rows are made first; afterwards the
// copies hold what the series held before.
void writeResults(const RunState& run, ResultCopies& copies, TalvorEconomy& economy);
