// A run's starting point: the overrides checked and applied, period 0 of every row.

#include "AttributeTable.h"
#include "CompiledModel.h"
#include "RunState.h"
#include "SeriesTouches.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unistd.h>

namespace {

int32_t periodsPerYear(int32_t kind)
{
    switch (kind) {
    case 0: return 1;
    case 1: return 12;
    case 2: return 52;
    case 3: return 365;
    }
    return 0;
}

// Truncates toward zero without the undefined conversion of a value out of range.
int32_t truncatedPeriods(double periods)
{
    if (!(periods >= 1)) return 1;
    if (periods >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(periods);
}

struct Settings {
    double DataYears = 0;
    double MaxCash = 1;
    double Profit = 0;
};

Settings settingsOf(const CompiledTables& t, const RunOverrides& overrides)
{
    Settings s{t.dataYears, t.maxCash, 0};
    for (const StartValue& start : overrides.starts)
        if (start.scope == StartValue::Scope::Settings) attributes::setSettingsNumber(s, start.attribute, start.value);
    return s;
}

uint32_t findEntity(const CompiledTables& t, const EntityName& name)
{
    if (name.government.empty()) {
        for (uint32_t g = 0; g < t.governmentCount; ++g)
            if (t.entityInfo[g].name == name.name) return g;
        return NoIndex;
    }
    auto it = t.byName.find(name.government + '\0' + name.name);
    return it == t.byName.end() ? NoIndex : it->second;
}

std::string describe(const EntityName& name)
{
    return name.government.empty() ? "government \"" + name.name + "\""
                                   : "\"" + name.name + "\" of government \"" + name.government + "\"";
}

uint32_t findLink(const CompiledTables& t, uint32_t e, const std::string& name)
{
    const CompiledEntity& c = t.entities[e];
    for (uint32_t j = c.firstLink; j < c.firstLink + c.linkCount; ++j)
        if (t.linkInfo[j].name == name) return j;
    return NoIndex;
}

uint32_t findProduct(const CompiledTables& t, uint32_t e, const std::string& name)
{
    const CompiledEntity& c = t.entities[e];
    for (uint32_t k = c.firstProduct; k < c.firstProduct + c.productCount; ++k)
        if (t.productInfo[k].name == name) return k;
    return NoIndex;
}

bool isInputSeries(SeriesKey key)
{
    return key == SeriesKey::PopulationGrowth || key == SeriesKey::Inflation || key == SeriesKey::WelfareInput;
}

bool isCarriedRate(SeriesKey key)
{
    return key == SeriesKey::TaxRate || key == SeriesKey::StabilityPercent || key == SeriesKey::StabilityTaxRate ||
           key == SeriesKey::ProfitMargin || key == SeriesKey::InvestmentRate;
}

std::optional<SeriesKey> keyNamed(std::string_view name)
{
    for (std::size_t k = 0; k < SeriesKeyCount; ++k)
        if (SeriesKeyNames[k] == name) return static_cast<SeriesKey>(k);
    return std::nullopt;
}

int32_t periodsOf(const CompiledTables& t, double years)
{
    const int32_t perYear = periodsPerYear(t.timescale);
    const int32_t n = perYear > 0 ? truncatedPeriods(years * perYear) : t.periodCount;
    return std::max(n, 1);
}

// Half the machine's memory: a run of more rows than that is refused, not attempted.
double memoryBudgetBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 8e9;
    return static_cast<double>(pages) * static_cast<double>(pageSize) / 2;
}

// Applies the overrides to the starting values; the first message of a refusal, if any.
std::optional<std::string> applyStarts(const CompiledTables& t, const RunOverrides& overrides, std::vector<EntityStart>* entities,
                                       std::vector<LinkStart>* links, std::vector<ProductState>* products,
                                       std::vector<double>* inputRatios)
{
    EntityStart entity;
    LinkStart link;
    ProductState product;
    double inputRatio = 0;
    for (const StartValue& start : overrides.starts) {
        std::optional<std::string> refused;
        if (start.scope == StartValue::Scope::Settings) {
            Settings s;
            refused = attributes::setSettingsNumber(s, start.attribute, start.value);
            if (refused) return refused;
            continue;
        }
        const uint32_t e = findEntity(t, start.entity);
        if (e == NoIndex) return "no entity " + describe(start.entity);
        switch (start.scope) {
        case StartValue::Scope::Entity:
            refused = attributes::setEntityNumber(entities ? (*entities)[e] : entity, t.entities[e].kind, start.attribute,
                                                  start.value);
            break;
        case StartValue::Scope::Link: {
            const uint32_t j = findLink(t, e, start.part);
            if (j == NoIndex) return "no link \"" + start.part + "\" of " + describe(start.entity);
            refused = attributes::setLinkNumber(links ? (*links)[j] : link, start.attribute, start.value);
            break;
        }
        case StartValue::Scope::Product: {
            const uint32_t k = findProduct(t, e, start.part);
            if (k == NoIndex) return "no product \"" + start.part + "\" of " + describe(start.entity);
            refused = attributes::setProductNumber(products ? (*products)[k] : product, start.attribute, start.value);
            break;
        }
        case StartValue::Scope::Input: {
            const uint32_t k = findProduct(t, e, start.part);
            if (k == NoIndex) return "no product \"" + start.part + "\" of " + describe(start.entity);
            const CompiledProduct& p = t.products[k];
            uint32_t in = NoIndex;
            for (uint32_t q = p.firstInput; q < p.firstInput + p.inputCount; ++q)
                if (t.inputs[q].name == start.input) in = q;
            if (in == NoIndex)
                return "no input \"" + start.input + "\" of product \"" + start.part + "\" of " + describe(start.entity);
            refused = attributes::setInputNumber(inputRatios ? (*inputRatios)[in] : inputRatio, start.attribute, start.value);
            break;
        }
        case StartValue::Scope::Settings: break;
        }
        if (refused) return *refused + " (" + describe(start.entity) + ")";
    }
    return std::nullopt;
}

}  // namespace

int32_t CompiledModel::periodCount(const RunOverrides& overrides) const
{
    return periodsOf(*tables_, settingsOf(*tables_, overrides).DataYears);
}

std::optional<std::string> checkOverrides(const CompiledModel& model, const RunOverrides& overrides)
{
    const CompiledTables& t = model.tables();
    if (auto refused = applyStarts(t, overrides, nullptr, nullptr, nullptr, nullptr)) return refused;
    const double bytes = static_cast<double>(model.periodCount(overrides)) * t.columnCount * sizeof(double);
    if (bytes > memoryBudgetBytes())
        return "a run of " + std::to_string(model.periodCount(overrides)) + " periods needs " +
               std::to_string(static_cast<long long>(bytes / 1e6)) + " MB, more than half of this machine's memory";
    for (const SeriesShock& shock : overrides.shocks) {
        const uint32_t e = findEntity(t, shock.entity);
        if (e == NoIndex) return "no entity " + describe(shock.entity);
        const std::optional<SeriesKey> key = keyNamed(shock.series);
        if (!key || !(isInputSeries(*key) || isCarriedRate(*key)))
            return "\"" + shock.series +
                   "\" cannot be held at a value: only PopulationGrowth, Inflation, WelfareInput and the carried rates "
                   "TaxRate, StabilityPercent, StabilityTaxRate, ProfitMargin, InvestmentRate";
        if (!t.touches(e, *key))
            return "no rule of " + describe(shock.entity) + " reads \"" + shock.series + "\"";
        if (isCarriedRate(*key) && !carriesRate(t.entities[e].kind, *key))
        {
            std::string kind = entityTypeName(t.entities[e].kind);
            kind[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(kind[0])));
            return "a " + kind + " carries no \"" + shock.series + "\"";
        }
        if (shock.from < 0 || (shock.to >= 0 && shock.to < shock.from))
            return "the window " + std::to_string(shock.from) + ".." + std::to_string(shock.to) + " of \"" + shock.series +
                   "\" is empty or starts before period 0";
    }
    return std::nullopt;
}

RunState::RunState(const CompiledTables& tables, const RunOverrides& overrides, RunMemory&& recycled,
                   std::size_t rowsHeld, RunMemory::Pages pages)
    : t(tables)
{
    const Settings settings = settingsOf(t, overrides);
    n = periodsOf(t, settings.DataYears);
    startMaxCash = settings.MaxCash;
    const int32_t perYear = periodsPerYear(t.timescale);
    const double step = perYear > 0 ? 1.0 / perYear : 1;
    timeAxis.resize(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) timeAxis[static_cast<std::size_t>(i)] = i * step;

    entityStart.reserve(t.entities.size());
    for (const EntityInfo& e : t.entityInfo) entityStart.push_back(e.start);
    linkStart.reserve(t.links.size());
    for (const LinkInfo& l : t.linkInfo) linkStart.push_back(l.start);
    products.reserve(t.products.size());
    for (const ProductInfo& p : t.productInfo) products.push_back({p.start.UnitPrice, p.start.WageRate, p.start.LabourRate, 0, 0});
    inputRatio.reserve(t.inputs.size());
    for (const CompiledInput& input : t.inputs) inputRatio.push_back(input.ProductRatio);
    applyStarts(t, overrides, &entityStart, &linkStart, &products, &inputRatio);

    linkAmounts.assign(t.links.size(), 0.0);
    countStartedAt.assign(t.entities.size(), 0);
    settledInFullAt.assign(t.entities.size(), 0);
    hasConstantFlows.assign(t.entities.size(), 0);
    for (std::size_t j = 0; j < t.links.size(); ++j)
        if (linkStart[j].UseConstant) hasConstantFlows[t.links[j].owner] = 1;

    width = t.columnCount;
    std::size_t rows = static_cast<std::size_t>(n);
    if (rowsHeld > 0 && rowsHeld < rows) {
        rows = rowsHeld;
        rowMask = rowsHeld - 1;
    }
    const std::size_t bytes = rows * width * sizeof(double);
    if (bytes > 0 && recycled.size() >= bytes) {
        // Clearing memory already ours, a row at a time as the periods reach it, costs
        // less than the kernel's fresh pages and the unmapping of the last run's.
        memory = std::move(recycled);
        rowsNeedClearing = true;
    } else {
        memory = RunMemory(bytes, pages);  // the kernel's zeros
    }
    values = static_cast<double*>(memory.data());
}

void RunState::readColumn(uint32_t column, const std::vector<double>& given, std::size_t length, double* out) const
{
    if (!keepsEveryRow()) throw std::logic_error("a run whose rows went into the document's series keeps no rows to read");
    const std::size_t ready = std::min(length, rowsReady);
    for (std::size_t k = 0; k < ready; ++k) out[k] = at(column, k);
    startingValues(column, given, ready, length, out);
}

void RunState::startingValues(uint32_t column, const std::vector<double>& given, std::size_t begin, std::size_t end,
                              double* out) const
{
    std::size_t k = begin;
    for (const std::size_t g = std::min(end, given.size()); k < g; ++k) out[k] = given[k];
    if (k < end) std::fill(out + k, out + end, 0.0);
    for (const HeldInput& held : heldInputs)
        if (held.column == column)
            for (std::size_t r = std::max(begin, held.from); r < end && r <= held.last; ++r) out[r] = held.value;
}

void makeRowReady(RunState& run, std::size_t k)
{
    double* row = run.row(k);
    const std::size_t bytes = run.width * sizeof(double);
    // A held row comes round again, with the values of a period long gone.
    if (run.rowsNeedClearing || k > run.rowMask)
        std::memset(row, 0, bytes);
    else
        // Fresh memory: the kernel makes the row's pages at once, rather than a period
        // reading one first, which maps the shared page of zeros, and then writing it,
        // which replaces that page and has every processor running the program forget it.
        run.memory.populate(k * bytes, bytes);
    for (const GivenColumn& given : run.t.givenColumns) {
        if (given.length <= k) break;
        row[given.column] = given.values[k];
    }
    for (const HeldInput& held : run.heldInputs)
        if (k >= held.from && k <= held.last) row[held.column] = held.value;
    run.rowsReady = k + 1;
}

void setUpRows(RunState& run, const RunOverrides& overrides)
{
    const CompiledTables& t = run.t;
    const std::size_t n = static_cast<std::size_t>(run.n);
    // Inputs held over later rows go into each row as it is made ready.
    for (const SeriesShock& shock : overrides.shocks) {
        const SeriesKey key = *keyNamed(shock.series);
        if (!isInputSeries(key)) continue;
        const std::size_t last = shock.to < 0 ? n - 1 : std::min(n - 1, static_cast<std::size_t>(shock.to));
        run.heldInputs.push_back({t.columnOf(findEntity(t, shock.entity), key), static_cast<std::size_t>(shock.from), last, shock.value});
    }
    makeRowReady(run, 0);

    using K = SeriesKey;
    for (std::size_t ei = 0; ei < t.entities.size(); ++ei) {
        const CompiledEntity& e = t.entities[ei];
        const EntityStart& s = run.entityStart[ei];
        run.of(e, K::Balance, 0) = s.Balance;
        run.of(e, K::Count, 0) = s.Count;
        run.of(e, K::StabilityTaxRate, 0) = s.StabilityTaxRate;
        run.of(e, K::StabilityPercent, 0) = s.StabilityPercent;
        switch (e.kind) {
        case EntityKind::Consumer:
            run.of(e, K::Price, 0) = 0;
            run.of(e, K::TaxRate, 0) = s.TaxRate;
            break;
        case EntityKind::Producer:
            run.of(e, K::TaxRate, 0) = s.TaxRate;
            run.of(e, K::ProductPrice, 0) = 0;
            run.of(e, K::ProfitMargin, 0) = s.ProfitMargin;
            run.of(e, K::InvestmentRate, 0) = s.InvestmentRate;
            break;
        case EntityKind::Government: run.of(e, K::TotalCash, 0) = s.MaxCash; break;
        }
        for (uint32_t j = e.firstLink; j < e.firstLink + e.linkCount; ++j)
            if (run.linkStart[j].UseConstant) run.at(t.links[j].flowColumn, 0) = run.linkStart[j].LinkValue;
    }

    for (const SeriesShock& shock : overrides.shocks) {
        const uint32_t e = findEntity(t, shock.entity);
        const SeriesKey key = *keyNamed(shock.series);
        const uint32_t column = t.columnOf(e, key);
        if (isInputSeries(key)) continue;
        run.rateShocks.push_back({column, shock.from, shock.to, shock.value, run.at(column, 0)});
        if (shock.from == 0) run.at(column, 0) = shock.value;
    }
}
