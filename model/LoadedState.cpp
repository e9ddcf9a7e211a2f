#include "TalvorEconomy.h"

#include "EconomyWalk.h"

namespace {

template <typename F>
void forEachEntity(TalvorEconomy& economy, F&& f)
{
    forEachIn(economy.governments, f);
    forEachIn(economy.consumers, f);
    forEachIn(economy.producers, f);
}

void capture(TalvorEntity& e)
{
    for (auto& [name, series] : e.Data.Series) series.LoadedValues = series.Values;
    for (TalvorEntityLink& link : e.Links) link.Flow.LoadedValues = link.Flow.Values;
    for (auto& [name, product] : e.Data.Products) {
        product.LoadedUnitPrice = product.UnitPrice;
        product.LoadedWageRate = product.WageRate;
    }
}

// Scaled values stay until the run's end replaces them, which then needs no fresh memory.
void restore(TalvorEntityDataTimeSeries& series)
{
    series.Values = series.LoadedValues;
}

// Series created by an earlier run keep their map nodes (others point at them) and
// return to what was loaded for them, which is nothing.
void restore(TalvorEntity& e)
{
    for (auto& [name, series] : e.Data.Series) restore(series);
    for (TalvorEntityLink& link : e.Links) restore(link.Flow);
    for (auto& [name, product] : e.Data.Products) {
        product.UnitPrice = product.LoadedUnitPrice;
        product.WageRate = product.LoadedWageRate;
        product.SoldUnits = 0;
        product.LabourUnits = 0;
    }
}

}  // namespace

void TalvorEconomy::captureLoadedState()
{
    forEachEntity(*this, [](TalvorEntity& e) { capture(e); });
    LoadedMaxCash = MaxCash;
    hasLoadedState_ = true;
}

void TalvorEconomy::restoreLoadedState()
{
    forEachEntity(*this, [](TalvorEntity& e) { restore(e); });
    MaxCash = LoadedMaxCash;
}
