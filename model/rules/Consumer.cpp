// A consumer's phases: basket price, purchases, payments and population.

#include "Amounts.h"
#include "RunState.h"

#include <cmath>

void consumerStartPeriod(RunState& run, uint32_t ei, uint32_t)
{
    const CompiledEntity& e = run.entity(ei);
    // The basket is priced at the previous period, before anything is bought in this one.
    for (uint32_t j : run.t.productsLinks(ei)) {
        const CompiledLink& link = run.t.links[j];
        if (link.product == NoIndex) continue;
        const double u = run.products[link.product].UnitPrice;
        run.before(e, SeriesKey::Price) += u;
        run.before(e, SeriesKey::MaxExpense) += u * run.before(e, SeriesKey::Count);
    }
}

namespace {

// Each product link's full basket for every head; the sum is what the consumer plans.
double planPurchases(RunState& run, uint32_t ei, uint32_t i)
{
    double planned = 0;
    for (uint32_t j : run.t.productsLinks(ei)) {
        const double a = workOutAmountAndRecordIt(run, j, i);
        run.linkAmounts[j] += a;
        planned += a;
    }
    return planned;
}

// A consumer with nothing to buy (no price, nothing planned) buys no baskets.
double basketsBought(RunState& run, const CompiledEntity& e, double spent)
{
    double baskets = spent / run.before(e, SeriesKey::Price);
    if (std::isnan(baskets)) baskets = 0;
    const double count = run.before(e, SeriesKey::Count);
    if (baskets > count) baskets = count;
    if (baskets < 0) baskets = 0;
    return baskets;
}

void recordSales(RunState& run, uint32_t ei, double r)
{
    for (uint32_t j : run.t.productsLinks(ei)) {
        const CompiledLink& link = run.t.links[j];
        if (link.product == NoIndex) continue;
        const double price = run.products[link.product].UnitPrice;
        if (price == 0) continue;
        run.rowNow[link.salesCountColumn] += r * run.linkAmounts[j] / price;
    }
}

void payForProducts(RunState& run, uint32_t ei, double r)
{
    for (uint32_t j : run.t.productsLinks(ei)) {
        const CompiledLink& link = run.t.links[j];
        if (link.product == NoIndex) continue;
        const double v = r * run.linkAmounts[j];
        post(run, link, v, PostTo::Income);
        purchaseProduct(run, link.product, v);
    }
}

}  // namespace

void consumerPurchases(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);

    double planned = planPurchases(run, ei, i);
    // Income already holds what earlier entities of this period paid, such as wages for
    // their purchases, so registry order shapes what a consumer can afford.
    const double expenses = run.now(e, SeriesKey::Expenses) + planned;
    const double available = run.before(e, SeriesKey::Balance) + run.now(e, SeriesKey::Income);
    double r = 1;
    if (expenses != 0 && expenses > available) {
        r = available / expenses;
        planned = available;
    }

    const double baskets = basketsBought(run, e, planned);
    recordSales(run, ei, r);
    run.now(e, SeriesKey::ProductsPurchased) += baskets;
    payForProducts(run, ei, r);
}

void consumerPayments(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);
    const std::span<const uint32_t> payments = run.t.paymentLinks(ei);

    // No one of these amounts reads what another writes, so they are worked out in link order.
    for (uint32_t j : payments) run.linkAmounts[j] += workOutAmountAndRecordIt(run, j, i);

    // Only what was already posted counts against the money: the amounts just worked
    // out are scaled by the purchases' shortfall, not by their own.
    const double expenses = run.now(e, SeriesKey::Expenses);
    const double available = run.before(e, SeriesKey::Balance) + run.now(e, SeriesKey::Income);
    double r = 1;
    if (expenses != 0 && expenses > available) r = available / expenses;

    for (uint32_t j : payments) {
        const CompiledLink& link = run.t.links[j];
        if (link.target == NoIndex) continue;
        const double v = r * run.linkAmounts[j];
        post(run, link, v, link.type == LinkType::ConsumerInvestment ? PostTo::InvestmentInput : PostTo::Income);
    }
}

void consumerPopulation(RunState& run, uint32_t ei, uint32_t)
{
    const CompiledEntity& e = run.entity(ei);
    const double count = run.before(e, SeriesKey::Count) + run.before(e, SeriesKey::PopulationGrowth);
    run.now(e, SeriesKey::Count) = count;
    run.now(e, SeriesKey::Distress) = count != 0 ? 1 - run.now(e, SeriesKey::ProductsPurchased) / count : 0;
}
