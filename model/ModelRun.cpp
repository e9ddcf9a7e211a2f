#include "ModelRun.h"

#include "Results.h"
#include "RunState.h"
#include "TalvorEconomy.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

RunCancelled::RunCancelled(int32_t last)
    : std::runtime_error("the run was stopped after period " + std::to_string(last)), period(last)
{
}

ModelRun::ModelRun(std::shared_ptr<const CompiledModel> model, RunOverrides overrides, Results results)
    : results_(results), model_(std::move(model)), copies_(std::make_unique<ResultCopies>())
{
    if (auto refused = checkOverrides(*model_, overrides)) throw RunOverridesRefused(*refused);
    state_ = std::make_unique<RunState>(model_->tables(), overrides, RunMemory(), rowsHeld(model_->tables()));
    setUpRows(*state_, overrides);
}

void ModelRun::restart(RunOverrides overrides)
{
    restart(model_, std::move(overrides));
}

void ModelRun::restart(std::shared_ptr<const CompiledModel> model, RunOverrides overrides)
{
    if (auto refused = checkOverrides(*model, overrides)) throw RunOverridesRefused(*refused);
    auto fresh = std::make_unique<RunState>(model->tables(), overrides, std::move(state_->memory), rowsHeld(model->tables()));
    // Another model may come to lie where this one lay: what the copies knew of it goes.
    if (model != model_) copies_->layoutOf = nullptr;
    model_ = std::move(model);
    state_ = std::move(fresh);
    copies_->planned = nullptr;
    setUpRows(*state_, overrides);
}

std::size_t ModelRun::memoryBytes() const
{
    return state_->memory.size() + copies_->bytes();
}

ModelRun::~ModelRun() = default;
ModelRun::ModelRun(ModelRun&&) noexcept = default;
ModelRun& ModelRun::operator=(ModelRun&&) noexcept = default;

bool ModelRun::copiedAsItGoes(const CompiledTables& t) const
{
    return results_ == Results::IntoDocument && copyRowsMeanwhile(t);
}

std::size_t ModelRun::rowsHeld(const CompiledTables& t) const
{
    return copiedAsItGoes(t) ? RowsHeldWhileCopied : 0;
}

void ModelRun::run(const RunProgress& progress)
{
    if (state_->finished) return;
    std::optional<RowsReadyAheadCopiedBehind> other;
    std::future<void> planning;
    if (copiedAsItGoes(model_->tables()) && state_->periodsRun == 0) {
        other.emplace(*state_, *copies_);
    } else {
        if (!state_->rowsNeedClearing && state_->periodsRun + 1 < state_->n) state_->memory.fillAhead();
        // Too wide to be copied out meanwhile: the vectors it is copied into are made
        // meanwhile instead, on the other processor, since a fresh vector's pages cost
        // more than the copying into them.
        if (results_ == Results::IntoDocument && state_->periodsRun == 0 && worthTwoThreads(model_->tables()))
            planning = planCopiesMeanwhile(*state_, *copies_);
    }
    while (nextPeriod(other ? &*other : nullptr)) {
        if (progress && !progress(state_->periodsRun, state_->n)) throw RunCancelled(state_->periodsRun);
    }
    if (other) other->finish();
    if (planning.valid()) planning.get();
    finish();
}

bool ModelRun::runNextPeriod()
{
    // Its rows are copied out by the thread that run() starts, and held only a few at a time.
    if (copiedAsItGoes(model_->tables()) && state_->periodsRun + 1 < state_->n)
        throw std::logic_error("a large run for the document runs whole, through run()");
    return nextPeriod(nullptr);
}

bool ModelRun::nextPeriod(RowsReadyAheadCopiedBehind* other)
{
    if (state_->periodsRun + 1 >= state_->n) return false;
    const int32_t i = state_->periodsRun + 1;
    if (other)
        other->awaitRow(i);
    else
        makeRowReady(*state_, static_cast<std::size_t>(i));
    simulatePeriod(*state_, static_cast<uint32_t>(i));
    state_->periodsRun = i;
    if (other) other->periodRan(i);
    return true;
}

void ModelRun::finish()
{
    while (runNextPeriod()) {
    }
    if (state_->finished) return;
    findScale(*state_, *copies_);
    state_->finished = true;
}

bool ModelRun::finished() const
{
    return state_->finished;
}

int32_t ModelRun::periodCount() const
{
    return state_->n;
}

int32_t ModelRun::periodsRun() const
{
    return state_->periodsRun;
}

const std::vector<double>& ModelRun::timeAxis() const
{
    return state_->timeAxis;
}

double ModelRun::maxTotalCash() const
{
    return state_->maxTotalCash;
}

double ModelRun::drawingScale() const
{
    return state_->scale;
}

std::size_t ModelRun::entityCount() const
{
    return model_->tables().entities.size();
}

namespace {

// The series and flows the entity has after a run of n periods, in export order: each
// series with its final length, each flow n long.
template <typename Series, typename Flow>
void forEachResult(const CompiledTables& t, std::size_t n, std::size_t index, Series series, Flow flow)
{
    const CompiledEntity& e = t.entities.at(index);
    for (const ResultSeries& s : t.series[index]) {
        bool exists = false;
        const std::size_t length = finalLength(s, n, exists);
        if (exists) series(s, s.kindSeries ? std::string_view(s.name) : std::string_view(s.label), length);
    }
    for (uint32_t j = e.firstLink; j < e.firstLink + e.linkCount; ++j) flow(j, std::string_view(t.linkInfo[j].name));
}

// With no run, the names only.
EntityResults entityResults(const CompiledTables& t, std::size_t n, const RunState* run, std::size_t index)
{
    EntityResults results;
    results.kind = t.entities.at(index).kind;
    results.government = t.entityInfo[index].government;
    results.name = t.entityInfo[index].name;
    forEachResult(
        t, n, index,
        [&](const ResultSeries& s, std::string_view label, std::size_t length) {
            SeriesResult& r = results.series.emplace_back();
            r.name = s.name;
            r.label = label;
            if (run == nullptr) return;
            r.values.resize(length);
            finalValues(*run, s, length, r.values.data());
        },
        [&](uint32_t j, std::string_view name) {
            SeriesResult& r = results.flows.emplace_back();
            r.name = name;
            r.label = name;
            if (run == nullptr) return;
            r.values.resize(n);
            run->readColumn(t.links[j].flowColumn, t.loadedFlows[j], n, r.values.data());
        });
    return results;
}

}  // namespace

void ModelRun::entityInPlace(std::size_t index, EntityInPlace& out, std::deque<std::vector<double>>& spill) const
{
    const RunState& run = *state_;
    if (!run.keepsEveryRow()) throw std::logic_error("a run whose rows went into the document's series keeps no rows to read");
    const CompiledTables& t = model_->tables();
    const std::size_t n = static_cast<std::size_t>(run.n);
    out.kind = t.entities.at(index).kind;
    out.name = t.entityInfo[index].name;
    out.series.clear();
    out.flows.clear();
    // A column whose rows are all ready is read where it lies.
    auto inRows = [&](uint32_t column, std::string_view label, std::size_t length) {
        return ValuesInPlace{label, run.row(0) + column, run.width, length};
    };
    auto spilled = [&](std::string_view label, std::vector<double>&& values) {
        const std::vector<double>& kept = spill.emplace_back(std::move(values));
        return ValuesInPlace{label, kept.data(), 1, kept.size()};
    };
    forEachResult(
        t, n, index,
        [&](const ResultSeries& s, std::string_view label, std::size_t length) {
            if (s.column != NoIndex && length <= run.rowsReady)
                out.series.push_back(inRows(s.column, label, length));
            else if (s.column == NoIndex && length <= s.values.size())
                out.series.push_back({label, s.values.data(), 1, length});
            else {
                std::vector<double> values(length);
                finalValues(run, s, length, values.data());
                out.series.push_back(spilled(label, std::move(values)));
            }
        },
        [&](uint32_t j, std::string_view name) {
            if (n <= run.rowsReady) {
                out.flows.push_back(inRows(t.links[j].flowColumn, name, n));
                return;
            }
            std::vector<double> values(n);
            run.readColumn(t.links[j].flowColumn, t.loadedFlows[j], n, values.data());
            out.flows.push_back(spilled(name, std::move(values)));
        });
}

EntityResults ModelRun::entity(std::size_t index) const
{
    return entityResults(model_->tables(), static_cast<std::size_t>(state_->n), state_.get(), index);
}

EntityResults ModelRun::entityNames(const CompiledModel& model, std::size_t index)
{
    return entityResults(model.tables(), static_cast<std::size_t>(model.periodCount()), nullptr, index);
}

std::optional<std::size_t> ModelRun::findEntity(const EntityName& name) const
{
    const CompiledTables& t = model_->tables();
    if (name.government.empty()) {
        for (uint32_t g = 0; g < t.governmentCount; ++g)
            if (t.entityInfo[g].name == name.name) return g;
        return std::nullopt;
    }
    auto it = t.byName.find(name.government + '\0' + name.name);
    if (it == t.byName.end()) return std::nullopt;
    return it->second;
}

std::vector<double> ModelRun::series(std::size_t entity, std::string_view name) const
{
    // What entity() would give under this name, without gathering the entity's other
    // series: experiments read a few series of every entity after every run.
    const CompiledTables& t = model_->tables();
    const std::size_t n = static_cast<std::size_t>(state_->n);
    for (const ResultSeries& s : t.series.at(entity)) {
        if (s.name != name) continue;
        bool exists = false;
        const std::size_t length = finalLength(s, n, exists);
        if (!exists) continue;
        std::vector<double> values(length);
        finalValues(*state_, s, length, values.data());
        return values;
    }
    const CompiledEntity& e = t.entities.at(entity);
    for (uint32_t j = e.firstLink; j < e.firstLink + e.linkCount; ++j) {
        if (t.linkInfo[j].name != name) continue;
        std::vector<double> values(n);
        state_->readColumn(t.links[j].flowColumn, t.loadedFlows[j], n, values.data());
        return values;
    }
    return {};
}

double ModelRun::startingBalance(std::size_t entity) const
{
    return state_->entityStart.at(entity).Balance;
}

void ModelRun::writeInto(TalvorEconomy& economy)
{
    writeResults(*state_, *copies_, economy);
    if (!state_->finished) return;
    economy.MaxTotalCash = state_->maxTotalCash;
    economy.MaxCash = state_->scale;
}
