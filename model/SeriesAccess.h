#pragma once

// Internal helpers of the period rules: read, write and add one period's value of a
// series by key, and post a payment along a link. Values are copied out at once, so no
// reference into a series' values survives another access that may grow them.

#include "TalvorEntityData.h"
#include "TalvorEntityLink.h"

#include <cstddef>
#include <string>

inline double valueOf(TalvorEntityData& data, SeriesKey key, std::size_t k)
{
    return data.cell(key, k);
}

inline void setValue(TalvorEntityData& data, SeriesKey key, std::size_t k, double v)
{
    data.cell(key, k) = v;
}

inline void addValue(TalvorEntityData& data, SeriesKey key, std::size_t k, double v)
{
    data.cell(key, k) += v;
}

// A link that was not resolved at load has nobody to pay or be paid.
inline bool isResolved(const TalvorEntityLink& link)
{
    return link.Source != nullptr && link.Target != nullptr;
}

enum class PostTo { Income, InvestmentInput };

// Moves v from `payer` to the link's target: the link's flow, the payer's expenses and
// the target's income or investment input, all at period i.
inline void post(TalvorEntityData& payer, TalvorEntityLink& link, double v, std::size_t i, PostTo to)
{
    link.flowAt(i) += v;
    payer.addExpenses(v, i);
    if (to == PostTo::Income)
        link.Target->addIncome(v, i);
    else
        link.Target->addInvestmentInput(v, i);
}
