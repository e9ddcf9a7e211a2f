// A consumer's phases: basket price, purchases, payments and population.

#include "Amounts.h"
#include "RunState.h"

#include <cmath>

void consumerStartPeriod(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);
    const uint32_t p = i - 1;
    // The basket is priced at the previous period, before anything is bought in this one.
    for (uint32_t j : run.t.productsLinks(ei)) {
        const CompiledLink& link = run.t.links[j];
        if (link.product == NoIndex) continue;
        const double u = run.products[link.product].UnitPrice;
        run.of(e, SeriesKey::Price, p) += u;
        run.of(e, SeriesKey::MaxExpense, p) += u * run.of(e, SeriesKey::Count, p);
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
double basketsBought(RunState& run, const CompiledEntity& e, double spent, uint32_t p)
{
    double baskets = spent / run.of(e, SeriesKey::Price, p);
    if (std::isnan(baskets)) baskets = 0;
    const double count = run.of(e, SeriesKey::Count, p);
    if (baskets > count) baskets = count;
    if (baskets < 0) baskets = 0;
    return baskets;
}

void recordSales(RunState& run, uint32_t ei, double r, uint32_t i)
{
    for (uint32_t j : run.t.productsLinks(ei)) {
        const CompiledLink& link = run.t.links[j];
        if (link.product == NoIndex) continue;
        const double price = run.products[link.product].UnitPrice;
        if (price == 0) continue;
        run.at(link.salesCountColumn, i) += r * run.linkAmounts[j] / price;
    }
}

void payForProducts(RunState& run, uint32_t ei, double r, uint32_t i)
{
    for (uint32_t j : run.t.productsLinks(ei)) {
        const CompiledLink& link = run.t.links[j];
        if (link.product == NoIndex) continue;
        const double v = r * run.linkAmounts[j];
        post(run, link, j, v, i, PostTo::Income);
        purchaseProduct(run, link.product, v, i);
    }
}

}  // namespace

void consumerPurchases(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);
    const uint32_t p = i - 1;

    double planned = planPurchases(run, ei, i);
    // Income already holds what earlier entities of this period paid, such as wages for
    // their purchases, so registry order shapes what a consumer can afford.
    const double expenses = run.of(e, SeriesKey::Expenses, i) + planned;
    const double available = run.of(e, SeriesKey::Balance, p) + run.of(e, SeriesKey::Income, i);
    double r = 1;
    if (expenses != 0 && expenses > available) {
        r = available / expenses;
        planned = available;
    }

    const double baskets = basketsBought(run, e, planned, p);
    recordSales(run, ei, r, i);
    run.of(e, SeriesKey::ProductsPurchased, i) += baskets;
    payForProducts(run, ei, r, i);
}

void consumerPayments(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);
    const uint32_t p = i - 1;
    const std::span<const uint32_t> payments = run.t.paymentLinks(ei);

    // No one of these amounts reads what another writes, so they are worked out in link order.
    for (uint32_t j : payments) run.linkAmounts[j] += workOutAmountAndRecordIt(run, j, i);

    // Only what was already posted counts against the money: the amounts just worked
    // out are scaled by the purchases' shortfall, not by their own.
    const double expenses = run.of(e, SeriesKey::Expenses, i);
    const double available = run.of(e, SeriesKey::Balance, p) + run.of(e, SeriesKey::Income, i);
    double r = 1;
    if (expenses != 0 && expenses > available) r = available / expenses;

    for (uint32_t j : payments) {
        const CompiledLink& link = run.t.links[j];
        if (link.target == NoIndex) continue;
        const double v = r * run.linkAmounts[j];
        post(run, link, j, v, i, link.type == LinkType::ConsumerInvestment ? PostTo::InvestmentInput : PostTo::Income);
    }
}

void consumerPopulation(RunState& run, uint32_t ei, uint32_t i)
{
    const CompiledEntity& e = run.entity(ei);
    const uint32_t p = i - 1;
    const double count = run.of(e, SeriesKey::Count, p) + run.of(e, SeriesKey::PopulationGrowth, p);
    run.of(e, SeriesKey::Count, i) = count;
    run.of(e, SeriesKey::Distress, i) = count != 0 ? 1 - run.of(e, SeriesKey::ProductsPurchased, i) / count : 0;
}
