#include "ModelRun.h"

#include "Results.h"
#include "RunState.h"
#include "TalvorEconomy.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include <pthread.h>

namespace {

// Period i after the last that ran, on row i made ready: by `other` where it makes the
// rows, otherwise here. False when every period has run.
template <typename Rows>
bool nextPeriod(RunState& run, Rows* other)
{
    if (run.periodsRun + 1 >= run.n) return false;
    const int32_t i = run.periodsRun + 1;
    if (other)
        other->awaitRow(i);
    else
        makeRowReady(run, static_cast<std::size_t>(i));
    simulatePeriod(run, static_cast<uint32_t>(i));
    run.periodsRun = i;
    if (other) other->periodRan(i);
    return true;
}

}  // namespace

// The periods of a ReadAsItGoes run on a thread of their own, and what they and the
// reader tell each other: the rows final, and the rows the reader is done with.
class ModelRun::Aside {
public:
    explicit Aside(RunState& run) : run_(run), held_(run.keepsEveryRow() ? SIZE_MAX : run.rowMask + 1)
    {
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "brennic-periods");  // for profilers and debuggers
            try {
                while (nextPeriod(run_, this)) {
                }
                run_.finished = true;
                finalRows_.store(static_cast<std::size_t>(run_.n), std::memory_order_release);
            } catch (const Stopped&) {
                return;
            } catch (...) {
                failure_ = std::current_exception();
                finalRows_.store(failed, std::memory_order_release);
            }
            finalRows_.notify_all();
        });
    }
    ~Aside()
    {
        stop_ = true;
        doneRows_.store(SIZE_MAX);
        doneRows_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    Aside(const Aside&) = delete;
    Aside& operator=(const Aside&) = delete;

    // Period i's row lies where row i - held lay: the reader must be done with that one.
    void awaitRow(int32_t period)
    {
        const std::size_t row = static_cast<std::size_t>(period);
        if (held_ != SIZE_MAX && row >= held_) {
            for (std::size_t done = doneRows_.load(std::memory_order_acquire); done <= row - held_;
                 done = doneRows_.load(std::memory_order_acquire))
                doneRows_.wait(done, std::memory_order_acquire);
        }
        if (stop_) throw Stopped{};
        makeRowReady(run_, row);
    }
    // Period i writes rows i-1 and i: those before i are final.
    void periodRan(int32_t period)
    {
        finalRows_.store(static_cast<std::size_t>(period), std::memory_order_release);
        finalRows_.notify_all();
    }

    void awaitRows(std::size_t rows)
    {
        std::size_t final = finalRows_.load(std::memory_order_acquire);
        for (; final < rows; final = finalRows_.load(std::memory_order_acquire))
            finalRows_.wait(final, std::memory_order_acquire);
        if (final == failed) end();
    }
    bool periodsDone() const
    {
        return finalRows_.load(std::memory_order_acquire) >= static_cast<std::size_t>(run_.n);
    }
    void doneWithRows(std::size_t rows)
    {
        doneRows_.store(rows, std::memory_order_release);
        doneRows_.notify_all();
    }
    // Throws what the periods threw.
    void end()
    {
        if (thread_.joinable()) thread_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    struct Stopped {};
    static constexpr std::size_t failed = SIZE_MAX;

    RunState& run_;
    const std::size_t held_;
    std::atomic<std::size_t> finalRows_{0};
    std::atomic<std::size_t> doneRows_{0};
    std::atomic<bool> stop_{false};
    std::exception_ptr failure_;
    std::thread thread_;
};

RunCancelled::RunCancelled(int32_t last)
    : std::runtime_error("the run was stopped after period " + std::to_string(last)), period(last)
{
}

namespace {

// A run read as it goes writes each row of its ring a few times and ends: fresh huge
// pages would cost it more than they save.
RunMemory::Pages pagesFor(ModelRun::Results results)
{
    return results == ModelRun::Results::ReadAsItGoes ? RunMemory::Pages::Plain : RunMemory::Pages::Huge;
}

}  // namespace

ModelRun::ModelRun(std::shared_ptr<const CompiledModel> model, RunOverrides overrides, Results results)
    : results_(results), model_(std::move(model)), copies_(std::make_unique<ResultCopies>())
{
    if (auto refused = checkOverrides(*model_, overrides)) throw RunOverridesRefused(*refused);
    state_ = std::make_unique<RunState>(model_->tables(), overrides, RunMemory(), rowsHeld(model_->tables()),
                                        pagesFor(results_));
    setUpRows(*state_, overrides);
}

void ModelRun::restart(RunOverrides overrides)
{
    restart(model_, std::move(overrides));
}

void ModelRun::restart(std::shared_ptr<const CompiledModel> model, RunOverrides overrides)
{
    if (auto refused = checkOverrides(*model, overrides)) throw RunOverridesRefused(*refused);
    aside_.reset();
    auto fresh = std::make_unique<RunState>(model->tables(), overrides, std::move(state_->memory), rowsHeld(model->tables()),
                                            pagesFor(results_));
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

ModelRun& ModelRun::operator=(ModelRun&& other) noexcept
{
    if (this != &other) {
        aside_.reset();  // its periods run on the state about to go
        results_ = other.results_;
        model_ = std::move(other.model_);
        state_ = std::move(other.state_);
        copies_ = std::move(other.copies_);
        aside_ = std::move(other.aside_);
    }
    return *this;
}

bool ModelRun::copiedAsItGoes(const CompiledTables& t) const
{
    return results_ == Results::IntoDocument && copyRowsMeanwhile(t);
}

std::size_t ModelRun::rowsHeld(const CompiledTables& t) const
{
    if (results_ == Results::ReadAsItGoes) return RowsHeldWhileRead;
    return copiedAsItGoes(t) ? RowsHeldWhileCopied : 0;
}

void ModelRun::runAside()
{
    if (results_ != Results::ReadAsItGoes) throw std::logic_error("only a run read as it goes runs aside");
    if (aside_) throw std::logic_error("the run is already running aside");
    // No filling ahead: each row's pages are made as the row is made ready, and the other
    // processor is the reader's.
    aside_ = std::make_unique<Aside>(*state_);
}

void ModelRun::awaitRows(std::size_t rows)
{
    if (!aside_) throw std::logic_error("the run is not running aside");
    aside_->awaitRows(rows);
}

void ModelRun::doneWithRows(std::size_t rows)
{
    if (!aside_) throw std::logic_error("the run is not running aside");
    aside_->doneWithRows(rows);
}

bool ModelRun::periodsAsideDone() const
{
    if (!aside_) throw std::logic_error("the run is not running aside");
    return aside_->periodsDone();
}

void ModelRun::endAside()
{
    if (!aside_) throw std::logic_error("the run is not running aside");
    aside_->end();
}

void ModelRun::run(const RunProgress& progress)
{
    if (results_ == Results::ReadAsItGoes) throw std::logic_error("a run read as it goes runs aside");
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
    while (nextPeriod(*state_, other ? &*other : nullptr)) {
        if (progress && !progress(state_->periodsRun, state_->n)) throw RunCancelled(state_->periodsRun);
    }
    if (other) other->finish();
    if (planning.valid()) planning.get();
    finish();
}

bool ModelRun::runNextPeriod()
{
    if (results_ == Results::ReadAsItGoes) throw std::logic_error("a run read as it goes runs aside");
    // Its rows are copied out by the thread that run() starts, and held only a few at a time.
    if (copiedAsItGoes(model_->tables()) && state_->periodsRun + 1 < state_->n)
        throw std::logic_error("a large run for the document runs whole, through run()");
    return nextPeriod<RowsReadyAheadCopiedBehind>(*state_, nullptr);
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

}  // namespace

std::size_t ModelRun::resultCount() const
{
    const CompiledTables& t = model_->tables();
    std::size_t count = 0;
    auto counted = [&count](auto&&...) { ++count; };
    for (std::size_t e = 0; e < t.entities.size(); ++e)
        forEachResult(t, static_cast<std::size_t>(state_->n), e, counted, counted);
    return count;
}

namespace {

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
    if (results_ == Results::IntoDocument) throw std::logic_error("a run for the document keeps no rows to read");
    const RunState& run = *state_;
    const CompiledTables& t = model_->tables();
    const std::size_t n = static_cast<std::size_t>(run.n);
    out.kind = t.entities.at(index).kind;
    out.name = t.entityInfo[index].name;
    out.series.clear();
    out.flows.clear();
    // What a series holds from `from` on, of what it is given and then zeros.
    auto given = [&](const std::vector<double>& values, std::size_t from, std::size_t length) -> const double* {
        if (from >= length || length <= values.size()) return values.data();
        std::vector<double>& padded = spill.emplace_back(length, 0.0);
        std::copy(values.begin(), values.end(), padded.begin());
        return padded.data();
    };
    forEachResult(
        t, n, index,
        [&](const ResultSeries& s, std::string_view label, std::size_t length) {
            ValuesInPlace v{label};
            v.length = length;
            if (s.column != NoIndex) {
                v.first = run.values + s.column;
                v.stride = run.width;
                v.mask = run.rowMask;
                v.inRows = std::min(length, n);
            }
            v.after = given(s.values, v.inRows, length);
            out.series.push_back(v);
        },
        [&](uint32_t j, std::string_view name) {
            out.flows.push_back({name, run.values + t.links[j].flowColumn, run.width, run.rowMask, n, nullptr, n});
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
