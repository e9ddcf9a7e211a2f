#pragma once

// Internal: the state one run owns, and the phase functions of a period over it. Values
// lie in rows, one per period, each row every column of the compiled model, so a period
// works on two neighbouring rows (i and i-1) of one block of memory. A run whose rows are
// copied out as it goes holds only the last few, period k in row k modulo their count.

#include "RunMemory.h"
#include "RunOverrides.h"
#include "RunTables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ProductState {
    double UnitPrice = 0, WageRate = 0, LabourRate = 0, SoldUnits = 0, LabourUnits = 0;
};

// An input series held at a value over rows from..last.
struct HeldInput {
    uint32_t column;
    std::size_t from, last;
    double value;
};

// A carried rate held at a value over periods from..to, then back to what it held before,
// which the run notes as the window opens (rows before it may be gone by its end).
struct RateShock {
    uint32_t column;
    int32_t from, to;
    double value;
    double before;
};

struct RunState {
    // `recycled`, an earlier run's memory, is taken and cleared when it is large enough;
    // otherwise it is left as it is and the run gets fresh memory. `rowsHeld`: every
    // period's row (0), or that many, a power of two, in turn.
    RunState(const CompiledTables& tables, const RunOverrides& overrides, RunMemory&& recycled,
             std::size_t rowsHeld = 0, RunMemory::Pages pages = RunMemory::Pages::Huge);

    const CompiledTables& t;
    int32_t n = 1;
    std::vector<double> timeAxis;
    std::size_t width = 0;
    RunMemory memory;
    double* values = nullptr;
    std::size_t rowMask = SIZE_MAX;  // period k's row is k & rowMask

    std::vector<EntityStart> entityStart;
    std::vector<LinkStart> linkStart;
    std::vector<ProductState> products;
    std::vector<double> inputRatio;
    std::vector<double> linkAmounts;
    std::vector<uint32_t> countStartedAt;
    std::vector<uint32_t> settledInFullAt;
    std::vector<char> hasConstantFlows;  // per entity: a link of it holds a constant flow
    std::vector<RateShock> rateShocks;  // in the overrides' order
    double startMaxCash = 1;
    std::vector<HeldInput> heldInputs;
    // Rows are made ready one at a time, row k just before period k runs, so that the
    // period finds it in the cache; rows from rowsReady on hold anything.
    std::size_t rowsReady = 0;
    bool rowsNeedClearing = false;  // the memory held an earlier run's rows

    int32_t periodsRun = 0;
    bool finished = false;
    double maxTotalCash = 0;
    double scale = 1;

    // Period i's row and the row before it while period i runs: set as it starts, since
    // its rules read and write nothing else.
    double* rowNow = nullptr;
    double* rowBefore = nullptr;

    double* row(std::size_t k) const { return values + (k & rowMask) * width; }
    bool keepsEveryRow() const { return rowMask == SIZE_MAX; }
    double& at(uint32_t column, std::size_t k) { return row(k)[column]; }
    double at(uint32_t column, std::size_t k) const { return row(k)[column]; }
    uint32_t columnOf(const CompiledEntity& e, SeriesKey key) const
    {
        return t.columnOf(static_cast<uint32_t>(&e - t.entities.data()), key);
    }
    double& of(const CompiledEntity& e, SeriesKey key, std::size_t k) { return at(columnOf(e, key), k); }
    // The entity's value of the key at the period running, and at the one before.
    double& now(const CompiledEntity& e, SeriesKey key) { return rowNow[columnOf(e, key)]; }
    double& before(const CompiledEntity& e, SeriesKey key) { return rowBefore[columnOf(e, key)]; }
    const CompiledEntity& entity(uint32_t index) const { return t.entities[index]; }

    // The column's values at rows 0 to length - 1 (length <= n) into out[0..], of rows not
    // yet ready too: `given` is what the model gives the column (its series' or flow's).
    // Only a run that keeps every row has them to read.
    void readColumn(uint32_t column, const std::vector<double>& given, std::size_t length, double* out) const;
    // What rows begin to end - 1 hold before their periods run, into out[begin..end-1]:
    // the values given, then zeros, and any input held there.
    void startingValues(uint32_t column, const std::vector<double>& given, std::size_t begin, std::size_t end,
                        double* out) const;
};

// Row k as its period starts: zeros, the values the model gives and the inputs held.
void makeRowReady(RunState& run, std::size_t k);

// Period 0: the rows as the model and the overrides give them.
void setUpRows(RunState& run, const RunOverrides& overrides);
// One period i >= 1, phases A to F, on row i made ready. It writes rows i and i-1 only.
void simulatePeriod(RunState& run, uint32_t i);
// After the last period: the largest total cash and the drawing scale. A run that keeps
// only its last rows reads the governments' total cash from `copies`, complete by then.
struct ResultCopies;
void findScale(RunState& run, const ResultCopies& copies);

// Rules the phases share (Settlement.cpp, Producer.cpp; the amounts are in Amounts.h).
enum class PostTo { Income, InvestmentInput };
// A payment along the link: its flow, the owner's expenses, the target's income or
// investment input. Inline: a period makes several per entity.
inline void post(RunState& run, const CompiledLink& link, double v, PostTo to)
{
    double* row = run.rowNow;
    row[link.flowColumn] += v;
    row[link.expensesColumn] += v;
    row[to == PostTo::Income ? link.incomeColumn : link.investmentInputColumn] += v;
}
void purchaseProduct(RunState& run, uint32_t product, double money);
void settle(RunState& run, uint32_t entity, uint32_t i);
void settleAgain(RunState& run, uint32_t entity, uint32_t i);

// Each kind's phase rules (Consumer.cpp, Producer.cpp, Government.cpp).
void consumerStartPeriod(RunState& run, uint32_t entity, uint32_t i);
void consumerPurchases(RunState& run, uint32_t entity, uint32_t i);
void consumerPayments(RunState& run, uint32_t entity, uint32_t i);
void consumerPopulation(RunState& run, uint32_t entity, uint32_t i);
void producerRatesCountAndPrices(RunState& run, uint32_t entity, uint32_t i);
void producerPayments(RunState& run, uint32_t entity, uint32_t i);
void governmentStartPeriod(RunState& run, uint32_t entity, uint32_t i);
void governmentAddCashReleaseToTotal(RunState& run, uint32_t entity, uint32_t i);
