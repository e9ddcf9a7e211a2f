#include "TalvorEconomy.h"

#include "ModelRun.h"

#include <memory>

std::shared_ptr<const CompiledModel> TalvorEconomy::compiledModel()
{
    if (!hasLoadedState_) return CompiledModel::compile(*this);
    if (!compiled_) compiled_ = CompiledModel::compile(*this);
    return compiled_;
}

namespace {

// Every series the run scales for drawing.
template <typename F>
void forEachScaledSeries(TalvorEconomy& economy, F f)
{
    auto each = [&f](TalvorEntity& e) {
        for (TalvorEntityLink& link : e.Links) f(link.Flow);
        for (auto& [name, series] : e.Data.Series) f(series);
    };
    for (auto& [name, g] : economy.governments) each(g);
    for (GroupedEntityRegistry* registry : {&economy.producers, &economy.consumers})
        for (auto& [gov, group] : *registry)
            for (auto& [name, e] : group) each(e);
}

// A 10,000-entity model of 100 periods holds about 180 MB of rows, and as much again of
// results for its next run to fill.
constexpr std::size_t MaxSpareRunBytes = std::size_t{512} << 20;

}  // namespace

void TalvorEconomy::showSeries(TalvorEntityDataTimeSeries& series, bool visible)
{
    noteChange();
    series.Visible = visible;
    if (visible)
        series.rescale(MaxCash);
    else
        series.ScaledValues.clear();
}

void TalvorEconomy::runSimulation()
{
    // A run that stops in its periods has changed nothing yet: the series, their scaled
    // values and the scale stay those of the run before.
    std::shared_ptr<ModelRun> run = std::move(spareRun_);
    if (run)
        run->restart(compiledModel());
    else
        run = std::make_shared<ModelRun>(compiledModel(), RunOverrides{}, ModelRun::Results::IntoDocument);
    run->run([this](int32_t i, int32_t n) {
        if (progress) progress(i, n);
        return true;
    });
    noteChange();
    try {
        run->writeInto(*this);
    } catch (...) {
        // Results half written leave no earlier run's picture to pass for theirs.
        forEachScaledSeries(*this, [](TalvorEntityDataTimeSeries& series) { series.ScaledValues.clear(); });
        throw;
    }
    if (run->memoryBytes() <= MaxSpareRunBytes) spareRun_ = std::move(run);
}

void TalvorEconomy::prepareRun(int32_t kind, double years)
{
    Timescale = kind;
    DataYears = years;
    modelChanged();
    if (auto refused = checkOverrides(*compiledModel(), {})) throw RunOverridesRefused(*refused);
}

void TalvorEconomy::setUpRun(int32_t kind, double years)
{
    prepareRun(kind, years);
    ModelRun(compiledModel()).writeInto(*this);
}
