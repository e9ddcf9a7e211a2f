// A producer's phases: rates, count and prices, then its payments; and a product's purchase.

#include "Amounts.h"
#include "RunState.h"

void producerRatesCountAndPrices(RunState& run, uint32_t ei, uint32_t)
{
    const CompiledEntity& e = run.entity(ei);
    const double margin = run.before(e, SeriesKey::ProfitMargin);
    // Unlike consumers, producers grow by this period's growth.
    run.now(e, SeriesKey::Count) = run.before(e, SeriesKey::Count) + run.now(e, SeriesKey::PopulationGrowth);
    const double inflation = run.now(e, SeriesKey::Inflation);
    for (uint32_t k = e.firstProduct; k < e.firstProduct + e.productCount; ++k) {
        ProductState& product = run.products[k];
        product.UnitPrice = product.UnitPrice * (1 + inflation);
        product.WageRate = product.UnitPrice * product.LabourRate * (1 - margin);
    }
}

namespace {

// The loader cuts cycles of inputs and bounds their expansion, but a model built any
// other way must still neither overflow the stack nor branch without end: inputs deeper
// than maxInputDepth, or beyond maxPurchases in one expansion, are not bought.
constexpr int maxInputDepth = 64;
constexpr long maxPurchases = 1L << 17;  // above the reader's bound, so a loaded model is always bought whole

void buy(RunState& run, uint32_t index, double money, int depth, long& budget)
{
    --budget;
    const CompiledProduct& compiled = run.t.products[index];
    ProductState& product = run.products[index];
    // A product without a price sells no units; dividing would turn the whole
    // economy's money into not-a-number through the wages.
    product.SoldUnits = product.UnitPrice == 0 ? 0 : money / product.UnitPrice;
    product.LabourUnits = product.SoldUnits * product.LabourRate;
    const double wages = product.LabourUnits * product.UnitPrice * product.WageRate;
    if (compiled.wageLink != NoIndex) {
        post(run, compiled.wages, wages, PostTo::Income);
        run.rowNow[compiled.wagesColumn] += wages;
    }
    if (depth + 1 >= maxInputDepth) return;
    for (uint32_t k = compiled.firstInput; k < compiled.firstInput + compiled.inputCount; ++k) {
        if (budget <= 0) return;
        const CompiledInput& input = run.t.inputs[k];
        if (input.product != NoIndex) buy(run, input.product, money * run.inputRatio[k], depth + 1, budget);
    }
}

}  // namespace

// A producer's payments are never cut in advance; the settlement scales them if short.
void producerPayments(RunState& run, uint32_t ei, uint32_t i)
{
    const std::span<const uint32_t> payments = run.t.paymentLinks(ei);
    for (uint32_t j : payments) run.linkAmounts[j] += workOutAmountAndRecordIt(run, j, i);

    for (uint32_t j : payments) {
        const CompiledLink& link = run.t.links[j];
        if (link.target == NoIndex) continue;
        const PostTo to = link.type == LinkType::ProducerInvestment ? PostTo::InvestmentInput : PostTo::Income;
        post(run, link, run.linkAmounts[j], to);
    }
}

// Records a purchase worth `money`: pays the wages through the wage link and buys the
// inputs in turn.
void purchaseProduct(RunState& run, uint32_t product, double money)
{
    long budget = maxPurchases;
    buy(run, product, money, 0, budget);
}
