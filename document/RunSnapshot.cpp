/*
 * On construction, keeps a copy of the ScaledValues of every government, consumer and producer
 * series and link flow, plus the economy's MaxCash and MaxTotalCash. restore writes those copies
 * back through stored pointers, so the same series and link objects must still exist when it is
 * called.
 */
#include "RunSnapshot.h"

RunSnapshot::RunSnapshot(TalvorEconomy& economy)
    : economy_(economy), maxCash_(economy.MaxCash), maxTotalCash_(economy.MaxTotalCash)
{
    auto keep = [this](TalvorEntity& entity) {
        for (auto& [name, series] : entity.Data.Series) scaled_.push_back({&series, series.ScaledValues});
        for (TalvorEntityLink& link : entity.Links) scaled_.push_back({&link.Flow, link.Flow.ScaledValues});
    };
    for (auto& [name, entity] : economy.governments) keep(entity);
    for (auto* registry : {&economy.consumers, &economy.producers})
        for (auto& [govName, group] : *registry)
            for (auto& [name, entity] : group) keep(entity);
}

void RunSnapshot::restore()
{
    for (Scaled& s : scaled_) s.series->ScaledValues = s.values;
    economy_.MaxCash = maxCash_;
    economy_.MaxTotalCash = maxTotalCash_;
}
