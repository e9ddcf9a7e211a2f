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

}  // namespace

void rescaleWhereLeft(TalvorEconomy& economy)
{
    const double scale = economy.MaxCash;
    forEachScaledSeries(economy, [scale](TalvorEntityDataTimeSeries& series) {
        if (series.ScaledValues.size() != series.Values.size()) series.rescale(scale);
    });
}

void TalvorEconomy::runSimulation()
{
    // A run that stops in its periods has changed nothing yet: the series, their scaled
    // values and the scale stay those of the run before.
    auto run = std::make_unique<ModelRun>(compiledModel());
    run->run([this](int32_t i, int32_t n) {
        if (progress) progress(i, n);
        return true;
    });
    try {
        run->writeInto(*this);
        // The run's rows are freed before the scaled values take their memory.
        run.reset();
        rescaleWhereLeft(*this);
    } catch (...) {
        // Results half written leave no earlier run's picture to pass for theirs.
        forEachScaledSeries(*this, [](TalvorEntityDataTimeSeries& series) { series.ScaledValues.clear(); });
        throw;
    }
}

void TalvorEconomy::setUpRun(int32_t kind, double years)
{
    Timescale = kind;
    DataYears = years;
    modelChanged();
    ModelRun(compiledModel()).writeInto(*this);
}
