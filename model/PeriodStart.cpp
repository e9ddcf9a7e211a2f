/*
 * Steps shared by every kind at a period's start, and the product a link buys.
 */
#include "PeriodRules.h"

#include "SeriesAccess.h"

#include <algorithm>

void startPeriodCommon(TalvorEntity& e, uint32_t i)
{
    ensureLinkAmounts(e);
    std::fill(e.LinkAmounts.begin(), e.LinkAmounts.end(), 0.0);
    const uint32_t p = i - 1;
    // Both stability rates start period i at period i-1's values.
    setValue(e.Data, SeriesKey::StabilityTaxRate, i, valueOf(e.Data, SeriesKey::StabilityTaxRate, p));
    setValue(e.Data, SeriesKey::StabilityPercent, i, valueOf(e.Data, SeriesKey::StabilityPercent, p));
}

TalvorProduct* productOf(TalvorEntityLink& link)
{
    return link.RunProduct.known() ? link.RunProduct.get() : link.findProduct();
}
