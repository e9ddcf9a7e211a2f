/*
 * Producer rules for a period's phases. The start carries the tax rate forward after the common
 * steps. Rates and prices carry the margin and investment rate forward, grow the count and inflate
 * each product's price, then derive its wage rate from the new price. Payments add each payment
 * link's computed amount to its slot, then post the resolved ones.
 */
#include "PeriodRules.h"

#include "SeriesAccess.h"

void producerStartPeriod(TalvorEntity& e, uint32_t i)
{
    startPeriodCommon(e, i);
    setValue(e.Data, SeriesKey::TaxRate, i, valueOf(e.Data, SeriesKey::TaxRate, i - 1));
}

void producerRatesAndPrices(TalvorEntity& e, uint32_t i)
{
    TalvorEntityData& s = e.Data;
    const uint32_t p = i - 1;
    const double margin = valueOf(s, SeriesKey::ProfitMargin, p);
    setValue(s, SeriesKey::ProfitMargin, i, margin);
    setValue(s, SeriesKey::InvestmentRate, i, valueOf(s, SeriesKey::InvestmentRate, p));
    // Unlike consumers, producers grow by this period's growth.
    setValue(s, SeriesKey::Count, i, valueOf(s, SeriesKey::Count, p) + valueOf(s, SeriesKey::PopulationGrowth, i));
    const double inflation = valueOf(s, SeriesKey::Inflation, i);
    for (auto& [name, product] : s.Products) {
        product.UnitPrice = product.UnitPrice * (1 + inflation);
        // For example, a price of 10 with inflation 0.02 becomes 10.2, and with a labour rate of
        // 0.5 and a margin of 0.2 the wage rate is 10.2 × 0.5 × 0.8 = 4.08.
        product.WageRate = product.UnitPrice * product.LabourRate * (1 - margin);
    }
}

namespace {

bool isProducerPayment(LinkType type)
{
    return type == LinkType::ProducerInvestment || type == LinkType::Tax || type == LinkType::StabilityTax ||
           type == LinkType::Owner;
}

}  // namespace

// A producer's payments are never cut in advance; the settlement scales them if short.
void producerPayments(TalvorEntity& e, uint32_t i)
{
    const PhaseLinks rows(e);
    for (std::size_t j = 0; j < rows.size(); ++j)
        if (isProducerPayment(rows.links[j].TypeCode)) rows.amounts[j] += rows.links[j].computeAmount(i);

    for (std::size_t j = 0; j < rows.size(); ++j) {
        TalvorEntityLink& link = rows.links[j];
        if (!isResolved(link) || !isProducerPayment(link.TypeCode)) continue;
        // Investment is posted to InvestmentInput, and the other payments to Income.
        const PostTo to = link.TypeCode == LinkType::ProducerInvestment ? PostTo::InvestmentInput : PostTo::Income;
        post(e.Data, link, rows.amounts[j], i, to);
    }
}
