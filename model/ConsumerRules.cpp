#include "PeriodRules.h"

#include "SeriesAccess.h"

#include <cmath>

void consumerStartPeriod(TalvorEntity& e, uint32_t i)
{
    startPeriodCommon(e, i);
    const uint32_t p = i - 1;
    setValue(e.Data, "TaxRate", i, valueOf(e.Data, "TaxRate", p));
    // The basket is priced at the previous period, before anything is bought in this one.
    for (TalvorEntityLink& link : e.Links) {
        if (link.TypeCode != LinkType::Products) continue;
        const TalvorProduct* product = productOf(link);
        if (!product) continue;
        const double u = product->UnitPrice;
        addValue(e.Data, "Price", p, u);
        addValue(e.Data, "MaxExpense", p, u * valueOf(e.Data, "Count", p));
    }
}

void consumerPurchases(TalvorEntity& e, uint32_t i)
{
    ensureLinkAmounts(e);
    TalvorEntityData& s = e.Data;
    const uint32_t p = i - 1;

    double planned = 0;
    for (std::size_t j = 0; j < e.Links.size(); ++j) {
        if (e.Links[j].TypeCode != LinkType::Products) continue;
        const double a = e.Links[j].computeAmount(i);
        e.LinkAmounts[j] += a;
        planned += a;
    }

    // Income already holds what earlier entities of this period paid, such as wages for
    // their purchases, so registry order shapes what a consumer can afford.
    const double expenses = valueOf(s, "Expenses", i) + planned;
    const double available = valueOf(s, "Balance", p) + valueOf(s, "Income", i);
    double r = 1;
    if (expenses != 0 && expenses > available) {
        r = available / expenses;
        planned = available;
    }

    // A consumer with nothing to buy (no price, nothing planned) buys no baskets.
    double baskets = planned / valueOf(s, "Price", p);
    if (std::isnan(baskets)) baskets = 0;
    const double count = valueOf(s, "Count", p);
    if (baskets > count) baskets = count;
    if (baskets < 0) baskets = 0;

    for (std::size_t j = 0; j < e.Links.size(); ++j) {
        TalvorEntityLink& link = e.Links[j];
        if (link.TypeCode != LinkType::Products) continue;
        const TalvorProduct* product = productOf(link);
        if (!product || product->UnitPrice == 0) continue;
        addValue(*link.Target, "SalesCount", i, r * e.LinkAmounts[j] / product->UnitPrice);
    }

    addValue(s, "ProductsPurchased", i, baskets);

    for (std::size_t j = 0; j < e.Links.size(); ++j) {
        TalvorEntityLink& link = e.Links[j];
        if (link.TypeCode != LinkType::Products) continue;
        TalvorProduct* product = productOf(link);
        if (!product) continue;
        const double v = r * e.LinkAmounts[j];
        post(s, link, v, i, PostTo::Income);
        product->purchase(v, i);
    }
}

void consumerPayments(TalvorEntity& e, uint32_t i)
{
    ensureLinkAmounts(e);
    TalvorEntityData& s = e.Data;
    const uint32_t p = i - 1;

    for (LinkType type : {LinkType::Tax, LinkType::StabilityTax, LinkType::ConsumerInvestment})
        for (std::size_t j = 0; j < e.Links.size(); ++j)
            if (e.Links[j].TypeCode == type) e.LinkAmounts[j] += e.Links[j].computeAmount(i);

    // Only what was already posted counts against the money: the amounts just worked
    // out are scaled by the purchases' shortfall, not by their own.
    const double expenses = valueOf(s, "Expenses", i);
    const double available = valueOf(s, "Balance", p) + valueOf(s, "Income", i);
    double r = 1;
    if (expenses != 0 && expenses > available) r = available / expenses;

    for (std::size_t j = 0; j < e.Links.size(); ++j) {
        TalvorEntityLink& link = e.Links[j];
        if (!isResolved(link)) continue;
        const double v = r * e.LinkAmounts[j];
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
    const double count = valueOf(s, "Count", p) + valueOf(s, "PopulationGrowth", p);
    setValue(s, "Count", i, count);
    setValue(s, "Distress", i, count != 0 ? 1 - valueOf(s, "ProductsPurchased", i) / count : 0);
}
