#pragma once

// Internal: a run's state gathered into plain arrays for the length of one run, so that
// the periods read a few neighbouring cache lines per entity instead of chasing the
// model's maps, link objects and series. Entities lie in the phases' visiting order
// (consumers, producers, governments); their values lie period by period in a table of
// the last periods, each period a row holding every entity's columns side by side.
//
// The rules over it (DensePeriod.cpp) are the period rules of the model, step for step,
// every value going through the same operations in the same order, so a dense run gives
// the very values the general run gives. Models with anything those rules do not cover (a series a rule would create, a
// link named like a series the totals read, a link that is not its owner's) are left to
// the general run: see DenseRun::gather.

#include "EntityKind.h"
#include "LinkType.h"
#include "RunOrder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TalvorProduct;

// An entity's columns in a period row. The columns every kind has come first, so a link
// may post to a target of any kind at the same place.
namespace DenseColumn {
enum : uint32_t {
    Balance,
    Income,
    InvestmentInput,
    WelfareInput,
    Expenses,
    Count,
    StabilityPercent,
    StabilityTaxRate,
    // consumers and producers
    MaxIncome,
    PopulationGrowth,
    IncomeChange,
    CumulativeLoss,
    TaxRate,
    // consumers
    MaxExpense = TaxRate + 1,
    Distress,
    ProductsPurchased,
    Price,
    WelfarePayment,
    // producers
    Wages = TaxRate + 1,
    SalesCount,
    ProfitMargin,
    InvestmentRate,
    Inflation,
    // governments
    TotalCash = StabilityTaxRate + 1,
    CashRelease,
    StabiltyRate,
};
}  // namespace DenseColumn

class DenseRun {
public:
    struct Entity {
        EntityKind kind;
        bool constantFlows;       // some link holds a constant flow
        uint32_t column;          // its first column in a period row
        uint32_t firstLink, linkCount;
        uint32_t firstProduct, productCount;  // its own products, in name order
        int32_t government;       // consumers: the entity their count goes to, or -1
        uint32_t settledInFullAt;
        uint32_t countStartedAt;
        TalvorEntity* origin;
    };
    struct Link {
        LinkType type;
        EntityKind ownerKind;
        bool useConstant;
        bool resolved;
        double value;
        uint32_t owner;
        int32_t target;   // -1 when unresolved
        int32_t product;  // Products links: the target's product, or -1
        uint32_t flow;    // its flow's column in a period row
    };
    struct Product {
        double unitPrice, soldUnits, wageRate, labourUnits, labourRate;
        int32_t wageLink;  // -1 without a resolved wage link
        uint32_t firstInput, inputCount;
        TalvorProduct* origin;
    };
    struct Input {
        int32_t product;  // -1 when unresolved
        double ratio;
    };
    struct Loaded {
        uint32_t column;
        uint32_t zerosFrom;
    };

    // The run's state as the set-up left it, or null when the model needs the general run.
    // Restored, the set-up returned every series to its loaded values, so that beyond
    // those and period 0 a series holds zeros that need not be read.
    static std::unique_ptr<DenseRun> gather(const RunOrder& order, uint32_t n, bool restored);

    // Periods 1 to n-1, calling progress (when set) after each; the results go back into
    // the model however the run ends.
    void run(const std::function<void(int32_t, int32_t)>& progress);

    DenseRun(const DenseRun&) = delete;
    DenseRun& operator=(const DenseRun&) = delete;
    ~DenseRun();

private:
    // The table holds the last RingRows periods only, taken from the series and given back
    // to them BlockRows at a time: a cache line of each series' values at once, and no
    // table the size of the whole run to first touch.
    static constexpr uint32_t BlockRows = 8;
    static constexpr uint32_t RingRows = 2 * BlockRows;

    DenseRun() = default;
    double* row(uint32_t k) { return cells_.get() + (k % RingRows) * width_; }
    void simulatePeriod(uint32_t i);
    // Takes periods [from, to) from the series, or gives them back.
    template <bool Take>
    void move(uint32_t from, uint32_t to);
    void take(uint32_t from, uint32_t to);
    void giveBackTo(uint32_t to);
    void giveBackAll();

    uint32_t periods_ = 0;
    std::size_t width_ = 0;  // cells in a period row
    std::unique_ptr<double[]> cells_;
    uint32_t heldFrom_ = 0, heldTo_ = 0;  // the periods the table holds for the series
    std::vector<Entity> entities_;
    std::size_t consumers_ = 0, producers_ = 0;  // entities_ holds these first, in this order
    std::vector<Link> links_;
    std::vector<double> amounts_;  // LinkAmounts of every link, side by side
    std::vector<Product> products_;
    std::vector<Input> inputs_;
    struct Economy {
        uint32_t government;
        std::vector<uint32_t> members;
    };
    std::vector<Economy> economies_;
    // Each column's values in the model: the series' vectors, which no one resizes while
    // the run goes on.
    std::vector<double*> columns_;
    // Restored, the columns that hold loaded values past period 0, with the period from
    // which they hold only zeros; every other column holds zeros from period 1 on.
    std::vector<Loaded> loaded_;
    bool restored_ = false;
    bool givenBack_ = true;  // until filled, there is nothing to give back

    friend class DensePeriod;
};
