#pragma once

// Internal: the compiled model's tables. Entities, links, products and inputs refer to
// each other by index; every series a rule can touch is a column of the run's rows.

#include "EntityKind.h"
#include "LinkType.h"
#include "SeriesKey.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr uint32_t NoIndex = UINT32_MAX;

// The numbers a run starts from that overrides may change; member names are the model
// file's attribute names, so the attribute table applies to these and to the registries alike.
struct EntityStart {
    double Balance = 0, Count = 0, TaxRate = 0, ProfitMargin = 0, InvestmentRate = 0;
    double StabilityTaxRate = 0, StabilityPercent = 0, MaxCash = 0;
};
struct LinkStart {
    double LinkValue = 0, LinkFactor = 1;
    bool UseConstant = false;
};
struct ProductStart {
    double UnitPrice = 0, WageRate = 0, LabourRate = 0;
};

// Thirty-two bytes: the periods find an entity's index from its address with a shift.
struct CompiledEntity {
    EntityKind kind = EntityKind::Producer;
    uint32_t countsToward = NoIndex;  // consumers: the government whose count they add to
    uint32_t firstLink = 0, linkCount = 0;
    uint32_t firstProduct = 0, productCount = 0;  // its products, in name order
    uint32_t balanceColumn = 0;    // what the totals read as "Balance": a flow of that name first
    uint32_t totalCashColumn = 0;  // likewise "TotalCash", governments
};
static_assert(sizeof(CompiledEntity) == 32);

// What the periods never read, kept apart so that their tables stay small in the cache.
struct EntityInfo {
    EntityStart start;
    std::string name, government;
    bool hasKindSeries = false;  // its Type names a kind, which gives it the kind's series
    uint32_t touchedKeys = 0;  // bit k: some rule reads or writes key k of it
};

// The columns of one key: entities first to first + count - 1, in entity order, have
// theirs from base on. Those between that no rule touches there keep a column nobody reads.
struct KeyColumns {
    uint32_t first = 0, count = 0, base = 0;
};

struct CompiledLink {
    LinkType type = LinkType::None;
    EntityKind ownerKind = EntityKind::Producer;
    uint32_t owner = 0;
    uint32_t target = NoIndex;   // unresolved: nothing is posted along it
    uint32_t product = NoIndex;  // Products links: the target's product of that name
    uint32_t flowColumn = 0;
    // Where a posting along it lands, so that a posting need not look up either entity:
    // the owner's Expenses, the target's Income, InvestmentInput and SalesCount (the
    // scratch column where the entity has none).
    uint32_t expensesColumn = 0, incomeColumn = 0, investmentInputColumn = 0, salesCountColumn = 0;
};

struct LinkInfo {
    LinkStart start;
    std::string name;
};

// What a purchase reads of a product, which may lie anywhere in the model, kept together;
// its name and starting numbers are apart in ProductInfo.
struct CompiledProduct {
    uint32_t maker = 0;
    uint32_t wageLink = NoIndex;  // resolved wage link, else none
    uint32_t firstInput = 0, inputCount = 0;
    // What a purchase posts the wages to, held here so that a purchase need not look the
    // wage link up as well: the wage link as compiled, and its owner's Wages column.
    uint32_t wagesColumn = 0;
    CompiledLink wages;
};

// What the periods never read of a product.
struct ProductInfo {
    ProductStart start;
    std::string name;
};

struct CompiledInput {
    double ProductRatio = 0;
    uint32_t product = NoIndex;
    std::string name;  // its SecondaryProduct element's Name
};

// How long a series ends that exists before the run or that a rule makes.
struct ResultSeries {
    std::string name;   // key in the entity's series
    std::string label;  // what the CSV heads it with (the series' own Name field)
    uint32_t column = NoIndex;  // NoIndex: no rule touches it; it keeps what it starts with
    bool kindSeries = false;    // one of the kind's series: exactly N long
    bool loaded = false;        // the model gives it
    bool shownAfterRun = false;  // "Balance": a run makes it visible
    // Made by a rule: at period 0, at period i from firstAtPeriod on, or at i-1 from
    // firstAtPrevious on (UINT8_MAX: never).
    bool startTouch = false;
    uint8_t firstAtPeriod = UINT8_MAX;
    uint8_t firstAtPrevious = UINT8_MAX;
    std::vector<double> values;  // what it starts with
};

// Columns first to first + count - 1.
struct ColumnRun {
    uint32_t first = 0, count = 0;
};

// A column the model gives values for, from period 0 on.
struct GivenColumn {
    uint32_t column = 0;
    uint32_t length = 0;
    const double* values = nullptr;  // the ResultSeries' or loaded flow's own values
};

// The links an owner of the kind pays along in its payment phase: a consumer's tax,
// stability tax and investment; a producer's investment, tax, stability tax and owner's
// share; a government's welfare and stability payments (at its start of period).
inline bool paysAlong(EntityKind owner, LinkType type)
{
    switch (owner) {
    case EntityKind::Consumer:
        return type == LinkType::Tax || type == LinkType::StabilityTax || type == LinkType::ConsumerInvestment;
    case EntityKind::Producer:
        return type == LinkType::ProducerInvestment || type == LinkType::Tax || type == LinkType::StabilityTax ||
               type == LinkType::Owner;
    case EntityKind::Government: return type == LinkType::Welfare || type == LinkType::StabilityPayment;
    }
    return false;
}

// An entity's links that its phases act on, in its own order, as a range of
// CompiledTables::actingLinks: a consumer's products links first to payments - 1, then
// the links it pays along up to end - 1.
struct ActingLinks {
    uint32_t first = 0, payments = 0, end = 0;
};

struct CompiledTables {
    CompiledTables() = default;
    CompiledTables(const CompiledTables&) = delete;  // givenColumns point into it
    CompiledTables& operator=(const CompiledTables&) = delete;

    std::vector<CompiledEntity> entities;  // export order: governments, producers, consumers
    std::vector<EntityInfo> entityInfo;    // per entity
    std::vector<CompiledLink> links;       // by owner, in each owner's order
    std::vector<LinkInfo> linkInfo;        // per link
    std::vector<CompiledProduct> products;
    std::vector<ProductInfo> productInfo;  // per product
    std::vector<CompiledInput> inputs;
    // Link indices, entity by entity: the phases run along these rather than asking every
    // link its type.
    std::vector<uint32_t> actingLinks;
    std::vector<ActingLinks> acting;  // per entity
    // Phase order: the registries' entries, in registry order.
    std::vector<uint32_t> consumers, producers, governments;
    // The same order as runs of entities of one kind, so that a phase calls each kind's
    // rule without asking every entity its kind.
    struct KindRun {
        EntityKind kind;
        std::vector<uint32_t> entities;
    };
    std::vector<KindRun> phaseOrder;
    // The totals: per government (in name order) its consumers then its producers.
    struct Economy {
        uint32_t government;
        std::vector<uint32_t> members;
    };
    std::vector<Economy> economies;

    std::vector<std::vector<ResultSeries>> series;  // per entity, in name order
    std::vector<std::vector<double>> loadedFlows;   // per link
    // Every series and flow with given values, longest first: row k holds values[k] of
    // those longer than k before its period runs.
    std::vector<GivenColumn> givenColumns;
    // The carried rates' columns, as few runs of neighbouring columns as they make.
    std::vector<ColumnRun> carriedColumns;
    uint32_t columnCount = 0;
    std::array<KeyColumns, SeriesKeyCount> keyColumns{};
    uint32_t scratchColumn = 0;  // the last: a rule that touched a key the table left out lands here
    uint32_t governmentCount = 0;  // the first entities are the governments registry's
    // Consumers and producers by "GovName\0Name", producers first where both have a name.
    std::unordered_map<std::string, uint32_t> byName;

    int32_t timescale = 0;
    double dataYears = 0;
    int32_t periodCount = 1;  // what the settings give when the timescale is unknown
    double maxCash = 1;       // the scale's lower bound before a run

    // The entity's column of the key: worked out rather than looked up, so the periods
    // need no table of columns per entity.
    uint32_t columnOf(uint32_t entity, SeriesKey key) const
    {
        const KeyColumns& k = keyColumns[static_cast<std::size_t>(key)];
        const uint32_t offset = entity - k.first;
        return offset < k.count ? k.base + offset : scratchColumn;
    }
    std::span<const uint32_t> productsLinks(uint32_t entity) const
    {
        const ActingLinks& a = acting[entity];
        return {actingLinks.data() + a.first, a.payments - a.first};
    }
    std::span<const uint32_t> paymentLinks(uint32_t entity) const
    {
        const ActingLinks& a = acting[entity];
        return {actingLinks.data() + a.payments, a.end - a.payments};
    }
    bool touches(uint32_t entity, SeriesKey key) const
    {
        return (entityInfo[entity].touchedKeys >> static_cast<unsigned>(key) & 1) != 0;
    }
};
