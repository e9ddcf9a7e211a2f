#include "RunSnapshot.h"

namespace {

template <typename F>
void forEachEntity(TalvorEconomy& economy, F&& f)
{
    for (auto& [name, entity] : economy.governments) f(entity);
    for (auto* registry : {&economy.consumers, &economy.producers})
        for (auto& [govName, group] : *registry)
            for (auto& [name, entity] : group) f(entity);
}

}  // namespace

RunSnapshot::RunSnapshot(TalvorEconomy& economy)
    : economy_(economy), timescale_(economy.Timescale), dataYears_(economy.DataYears),
      maxCash_(economy.MaxCash), maxTotalCash_(economy.MaxTotalCash), timeAxis_(economy.TimeAxis),
      periodCount_(economy.PeriodCount)
{
    auto keep = [this](TalvorEntityDataTimeSeries& s) {
        series_.push_back({&s, s.Values, s.ScaledValues, s.Visible});
    };
    forEachEntity(economy, [&](TalvorEntity& entity) {
        for (auto& [name, series] : entity.Data.Series) keep(series);
        for (TalvorEntityLink& link : entity.Links) keep(link.Flow);
        for (auto& [name, p] : entity.Data.Products)
            products_.push_back({&p, p.UnitPrice, p.SoldUnits, p.WageRate, p.LabourUnits});
    });
}

void RunSnapshot::restore()
{
    for (SeriesState& s : series_) {
        s.series->Values = s.values;
        s.series->ScaledValues = s.scaled;
        s.series->Visible = s.visible;
    }
    for (const ProductState& p : products_) {
        p.product->UnitPrice = p.unitPrice;
        p.product->SoldUnits = p.soldUnits;
        p.product->WageRate = p.wageRate;
        p.product->LabourUnits = p.labourUnits;
    }
    economy_.Timescale = timescale_;
    economy_.DataYears = dataYears_;
    economy_.MaxCash = maxCash_;
    economy_.MaxTotalCash = maxTotalCash_;
    economy_.TimeAxis = timeAxis_;
    economy_.PeriodCount = periodCount_;
}
