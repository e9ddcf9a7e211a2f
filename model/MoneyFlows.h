#pragma once

#include "TalvorEconomy.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The transaction-flow and balance-sheet matrices of a finished run, read from its series
// and link flows and from the model's links: per period and per economy, a row per kind of
// transaction and a column per sector. Receipts are positive, payments negative.

enum class FlowSector : uint8_t { Households, Firms, Government, OtherEconomies };
inline constexpr std::size_t FlowSectorCount = 4;

enum class FlowKind : uint8_t { Transfer, Creation, Stock };

// In the order the matrices show them: transfers, then creations, then the stock row.
enum class FlowTransaction : uint8_t {
    Wages,
    ProductPurchases,
    Taxes,
    StabilityTaxes,
    Welfare,
    Investment,
    OwnerPayments,
    CashRelease,
    StabilityPayments,
    SettlementCuts,
    Given,
    MoneyAtEnd,
};
inline constexpr std::size_t FlowTransactionCount = 12;

std::string_view flowSectorName(FlowSector sector);
std::string_view flowTransactionName(FlowTransaction transaction);
std::string_view flowKindName(FlowKind kind);
FlowKind flowKindOf(FlowTransaction transaction);
// One line on what a transaction row holds, for legends.
std::string_view flowTransactionMeaning(FlowTransaction transaction);

// One economy's matrix of one period ("all" for the whole model).
struct FlowMatrix {
    std::string economy;
    bool whole = false;          // the whole model: no "other economies" column
    bool hasGovernment = false;  // an economy whose government does not exist has no such sector
    std::array<std::array<double, FlowSectorCount>, FlowTransactionCount> cells{};
    // Each sector's money at the end of the previous period; 0 before period 0.
    std::array<double, FlowSectorCount> moneyBefore{};
    // The sum of absolute balances at the start or the end of the period, whichever is
    // larger: the money actually held, which remainders are measured against.
    double held = 0;

    double& at(FlowTransaction t, FlowSector s) { return cells[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)]; }
    double at(FlowTransaction t, FlowSector s) const
    {
        return cells[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)];
    }
    bool hasSector(FlowSector s) const;
    // Creations and stocks belong to the sectors that hold money, not to other economies.
    bool hasCell(FlowTransaction t, FlowSector s) const;
    std::vector<FlowSector> sectors() const;
    // Transfers and creations of a sector's column.
    double flowSum(FlowSector s) const;
    // The change of the sector's money over the period (other economies: none held here).
    double change(FlowSector s) const;
    // What the column leaves unexplained: change - flowSum; zero up to rounding for every
    // sector but other economies, whose column is the counterpart of the transfer rows.
    double columnRemainder(FlowSector s) const { return change(s) - flowSum(s); }
    // A row across the matrix's sectors; a transfer row sums to zero up to rounding.
    double rowSum(FlowTransaction t) const;
};

struct PeriodFlows {
    int32_t period = 0;
    double year = 0;
    std::vector<FlowMatrix> economies;  // by name in byte order, "all" last
    // Payments whose amounts neither the flows nor the payer's or payee's series reveal
    // (flows overwritten by constants, or a payer left with no money at all); left out.
    std::size_t unrecovered = 0;
    // Payments hidden the same way whose sum is known but not its parts, because they go
    // from one payer to one payee: booked, as one, under the first one's transaction.
    std::size_t merged = 0;

    const FlowMatrix& whole() const { return economies.back(); }
};

// An identity that a matrix breaks by more than the tolerance, relative to the money held.
struct FlowBreak {
    bool column = true;  // a sector column, else a transfer row
    FlowSector sector = FlowSector::Households;
    FlowTransaction transaction = FlowTransaction::Wages;
    double remainder = 0;
    double share = 0;  // |remainder| / held (infinite when nothing is held)
};
// Every broken identity of the matrix: sector columns, then transfer rows.
std::vector<FlowBreak> flowBreaks(const FlowMatrix& matrix, double tolerance);
inline constexpr double FlowTolerance = 1e-9;

class CompiledModel;
class ModelRun;

// One series or link flow: the values a run left in it and those the model file gave it.
// Empty when the entity does not have it; a period past the end reads 0.
struct FlowSeries {
    std::span<const double> values;
    std::span<const double> given;
    double value(std::size_t k) const { return k < values.size() ? values[k] : 0.0; }
    double givenValue(std::size_t k) const { return k < given.size() ? given[k] : 0.0; }
};

// Where the matrices read a finished run's numbers: the document's series after its own
// run, or a ModelRun's results. The structure (entities, links, products) is always the
// economy's; the spans handed out stay valid as long as the readings do.
class FlowReadings {
public:
    virtual ~FlowReadings() = default;
    virtual int32_t periodCount() const = 0;
    virtual double year(std::size_t period) const = 0;
    virtual FlowSeries series(const TalvorEntity& entity, const char* name) const = 0;
    // The flow of the owner's link at position `index` of its links.
    virtual FlowSeries flow(const TalvorEntity& owner, std::size_t index) const = 0;
    // The Balance the run started the entity with.
    virtual double openingBalance(const TalvorEntity& entity) const = 0;
};

// Reads the model's structure once; each period is then read on demand from the run's
// series, so a long run never needs all its matrices at once. Made after the run; the
// economy (and the run, when given) must outlive it and stay unchanged.
class MoneyFlows {
public:
    // The document's own run, from the economy's series.
    explicit MoneyFlows(const TalvorEconomy& economy);
    // A run of `model`, which was compiled from `economy`.
    MoneyFlows(const TalvorEconomy& economy, const CompiledModel& model, const ModelRun& run);
    ~MoneyFlows();
    MoneyFlows(MoneyFlows&&) noexcept;

    int32_t periodCount() const { return periodCount_; }
    // The economies by name in byte order, then "all".
    const std::vector<std::string>& economyNames() const { return economyNames_; }
    PeriodFlows period(int32_t i) const;

private:
    struct Member {
        const TalvorEntity* entity;
        std::size_t economy;
        FlowSector sector;
        int settlements;  // how often its flows are scaled in a period when it is short
        bool stabilityTarget;
        double opening;  // the Balance the run started with
        // Balance, Income, InvestmentInput, WelfareInput, Expenses, StabilityPercent.
        std::array<FlowSeries, 6> accounts;
    };
    struct Posting {
        std::size_t payer;
        std::size_t payee;
        const TalvorEntityLink* link;
        FlowSeries flow;
        FlowTransaction transaction;
        bool toInvestmentInput;
    };

    void readStructure(const TalvorEconomy& economy);

    std::unique_ptr<const FlowReadings> readings_;
    int32_t periodCount_ = 0;
    std::vector<std::string> economyNames_;
    std::vector<bool> economyHasGovernment_;
    std::vector<Member> members_;
    std::vector<Posting> postings_;
};
