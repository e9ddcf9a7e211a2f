#include "TalvorEconomy.h"

#include "EconomyWalk.h"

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
    auto each = [](TalvorEntity& e) { capture(e); };
    forEachIn(governments, each);
    forEachIn(consumers, each);
    forEachIn(producers, each);
    LoadedMaxCash = MaxCash;
    hasLoadedState_ = true;
    modelChanged();
}
