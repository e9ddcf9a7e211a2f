#pragma once

// Internal: a run's results read out of its rows, and put into or taken from the registries.

#include "RunState.h"

#include <atomic>
#include <exception>
#include <thread>

class TalvorEconomy;

// How long the series ends after a run of n periods, and whether it exists at all.
std::size_t finalLength(const ResultSeries& s, std::size_t n, bool& exists);
void finalValues(const RunState& run, const ResultSeries& s, std::size_t length, double* out);

// The document's series and flows that a run's columns fill, each copied out of the rows
// into a vector of its own; writing the results swaps those vectors into the series, and
// the vectors the series held come back to be filled by the next run.
struct ResultCopies {
    struct Copy {
        uint32_t column;
        uint32_t length;  // the series' final length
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
    std::size_t rows = 0;        // the rows they take from the run; after them, starting values
    std::size_t rowsCopied = 0;  // rows 0 to rowsCopied - 1 are in

    std::size_t bytes() const;
};

// Copies rows out as their periods end, on a thread of its own, so that a large run's
// results are in their vectors when its last period ends. Row k is final once period k+1
// has run: a period writes its own row and the one before. Destroyed before finish(), it
// stops and leaves the copies stale.
class RowsCopiedMeanwhile {
public:
    RowsCopiedMeanwhile(const RunState& run, ResultCopies& copies);
    ~RowsCopiedMeanwhile();
    RowsCopiedMeanwhile(const RowsCopiedMeanwhile&) = delete;
    RowsCopiedMeanwhile& operator=(const RowsCopiedMeanwhile&) = delete;

    void periodRan(int32_t period);
    // After the last period: copies the rest and waits; throws what the copying threw.
    void finish();

private:
    void copyAsRowsEnd();

    const RunState& run_;
    ResultCopies& copies_;
    std::atomic<std::size_t> finalRows_{0};
    std::atomic<bool> stop_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

// Whether a run of these tables is large enough to have its rows copied out meanwhile.
bool copyRowsMeanwhile(const CompiledTables& t);

// Every series and flow as the run leaves it, link amounts, products, period count and
// time axis. The copies not yet made from this run's rows are made first; afterwards the
// copies hold what the series held before.
void writeResults(const RunState& run, ResultCopies& copies, TalvorEconomy& economy);
