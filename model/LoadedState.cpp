/*
 * Records the current state of every government, producer and consumer as the loaded state. This
 * covers each series' and link flow's values, each product's unit price and wage rate, and
 * MaxCash. It then marks the loaded state as held and drops the compiled model.
 */
#include "TalvorEconomy.h"

namespace {

void capture(TalvorEntity& e)
{
    for (auto& [name, series] : e.Data.Series) series.LoadedValues = series.Values;
    for (TalvorEntityLink& link : e.Links) link.Flow.LoadedValues = link.Flow.Values;
    for (auto& [name, product] : e.Data.Products) {
        product.LoadedUnitPrice = product.UnitPrice;
        product.LoadedWageRate = product.WageRate;
    }
}

}  // namespace

void TalvorEconomy::captureLoadedState()
{
    for (auto& [name, e] : governments) capture(e);
    for (auto* registry : {&consumers, &producers})
        for (auto& [govName, group] : *registry)
            for (auto& [name, e] : group) capture(e);
    LoadedMaxCash = MaxCash;
    hasLoadedState_ = true;
    modelChanged();
}
