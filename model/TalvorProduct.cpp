#include "TalvorProduct.h"

#include "SeriesAccess.h"
#include "TalvorEntityLink.h"

namespace {

// The loader cuts cycles of inputs and bounds their expansion, but a model built any
// other way must still neither overflow the stack nor branch without end: inputs deeper
// than maxInputDepth, or beyond maxPurchases in one expansion, are not bought.
constexpr int maxInputDepth = 64;
constexpr long maxPurchases = 1L << 17;  // above the reader's bound, so a loaded model is always bought whole

void buy(TalvorProduct& product, double money, uint32_t i, int depth, long& budget)
{
    --budget;
    // A product without a price sells no units; dividing would turn the whole
    // economy's money into not-a-number through the wages.
    product.SoldUnits = product.UnitPrice == 0 ? 0 : money / product.UnitPrice;
    product.LabourUnits = product.SoldUnits * product.LabourRate;
    const double wages = product.LabourUnits * product.UnitPrice * product.WageRate;
    if (TalvorEntityLink* link = product.WageLink; link && isResolved(*link)) {
        post(*link->Source, *link, wages, i, PostTo::Income);
        addValue(*link->Source, SeriesKey::Wages, i, wages);
    }
    if (depth + 1 >= maxInputDepth) return;
    for (auto& [name, input] : product.SecondaryProducts) {
        if (budget <= 0) return;
        if (input.Product) buy(*input.Product, money * input.ProductRatio, i, depth + 1, budget);
    }
}

}  // namespace

void TalvorProduct::purchase(double money, uint32_t i)
{
    long budget = maxPurchases;
    buy(*this, money, i, 0, budget);
}
