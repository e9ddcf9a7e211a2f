#include "PeriodRules.h"

#include "SeriesAccess.h"

#include <cmath>

void consumerStartPeriod(TalvorEntity& e, uint32_t i)
{
    startPeriodCommon(e, i);
    const uint32_t p = i - 1;
    setValue(e.Data, SeriesKey::TaxRate, i, valueOf(e.Data, SeriesKey::TaxRate, p));
    // The basket is priced at the previous period, before anything is bought in this one.
    for (TalvorEntityLink& link : e.Links) {
        if (link.TypeCode != LinkType::Products) continue;
        const TalvorProduct* product = productOf(link);
        if (!product) continue;
        const double u = product->UnitPrice;
        addValue(e.Data, SeriesKey::Price, p, u);
        addValue(e.Data, SeriesKey::MaxExpense, p, u * valueOf(e.Data, SeriesKey::Count, p));
    }
}

namespace {

// Each product link's full basket for every head; the sum is what the consumer plans.
double planPurchases(const PhaseLinks& rows, uint32_t i)
{
    double planned = 0;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        if (rows.links[j].TypeCode != LinkType::Products) continue;
        const double a = rows.links[j].computeAmount(i);
        rows.amounts[j] += a;
        planned += a;
    }
    return planned;
}

// A consumer with nothing to buy (no price, nothing planned) buys no baskets.
double basketsBought(TalvorEntityData& s, double spent, uint32_t p)
{
    double baskets = spent / valueOf(s, SeriesKey::Price, p);
    if (std::isnan(baskets)) baskets = 0;
    const double count = valueOf(s, SeriesKey::Count, p);
    if (baskets > count) baskets = count;
    if (baskets < 0) baskets = 0;
    return baskets;
}

void recordSales(const PhaseLinks& rows, double r, uint32_t i)
{
    for (std::size_t j = 0; j < rows.size(); ++j) {
        TalvorEntityLink& link = rows.links[j];
        if (link.TypeCode != LinkType::Products) continue;
        const TalvorProduct* product = productOf(link);
        if (!product || product->UnitPrice == 0) continue;
        addValue(*link.Target, SeriesKey::SalesCount, i, r * rows.amounts[j] / product->UnitPrice);
    }
}

void payForProducts(TalvorEntity& e, const PhaseLinks& rows, double r, uint32_t i)
{
    for (std::size_t j = 0; j < rows.size(); ++j) {
        TalvorEntityLink& link = rows.links[j];
        if (link.TypeCode != LinkType::Products) continue;
        TalvorProduct* product = productOf(link);
        if (!product) continue;
        const double v = r * rows.amounts[j];
        post(e.Data, link, v, i, PostTo::Income);
        product->purchase(v, i);
    }
}

}  // namespace

void consumerPurchases(TalvorEntity& e, uint32_t i)
{
    const PhaseLinks rows(e);
    TalvorEntityData& s = e.Data;
    const uint32_t p = i - 1;

    double planned = planPurchases(rows, i);
    // Income already holds what earlier entities of this period paid, such as wages for
    // their purchases, so registry order shapes what a consumer can afford.
    const double expenses = valueOf(s, SeriesKey::Expenses, i) + planned;
    const double available = valueOf(s, SeriesKey::Balance, p) + valueOf(s, SeriesKey::Income, i);
    double r = 1;
    if (expenses != 0 && expenses > available) {
        r = available / expenses;
        planned = available;
    }

    const double baskets = basketsBought(s, planned, p);
    recordSales(rows, r, i);
    addValue(s, SeriesKey::ProductsPurchased, i, baskets);
    payForProducts(e, rows, r, i);
}

void consumerPayments(TalvorEntity& e, uint32_t i)
{
    const PhaseLinks rows(e);
    TalvorEntityData& s = e.Data;
    const uint32_t p = i - 1;

    for (LinkType type : {LinkType::Tax, LinkType::StabilityTax, LinkType::ConsumerInvestment})
        for (std::size_t j = 0; j < rows.size(); ++j)
            if (rows.links[j].TypeCode == type) rows.amounts[j] += rows.links[j].computeAmount(i);

    // Only what was already posted counts against the money: the amounts just worked
    // out are scaled by the purchases' shortfall, not by their own.
    const double expenses = valueOf(s, SeriesKey::Expenses, i);
    const double available = valueOf(s, SeriesKey::Balance, p) + valueOf(s, SeriesKey::Income, i);
    double r = 1;
    if (expenses != 0 && expenses > available) r = available / expenses;

    for (std::size_t j = 0; j < rows.size(); ++j) {
        TalvorEntityLink& link = rows.links[j];
        if (!isResolved(link)) continue;
        const double v = r * rows.amounts[j];
        if (link.TypeCode == LinkType::Tax || link.TypeCode == LinkType::StabilityTax)
            post(s, link, v, i, PostTo::Income);
        else if (link.TypeCode == LinkType::ConsumerInvestment)
            post(s, link, v, i, PostTo::InvestmentInput);
    }
}

void consumerPopulation(TalvorEntity& e, uint32_t i)
{
    TalvorEntityData& s = e.Data;
    const uint32_t p = i - 1;
    const double count = valueOf(s, SeriesKey::Count, p) + valueOf(s, SeriesKey::PopulationGrowth, p);
    setValue(s, SeriesKey::Count, i, count);
    setValue(s, SeriesKey::Distress, i, count != 0 ? 1 - valueOf(s, SeriesKey::ProductsPurchased, i) / count : 0);
}
