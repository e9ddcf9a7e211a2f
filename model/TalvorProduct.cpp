#include "TalvorProduct.h"

#include "SeriesAccess.h"
#include "TalvorEntityLink.h"

namespace {

// The loader cuts cycles of inputs, but a model built any other way must still not
// overflow the stack; inputs deeper than this are not bought.
constexpr int maxInputDepth = 64;

void buy(TalvorProduct& product, double money, uint32_t i, int depth)
{
    // A product without a price sells no units; dividing would turn the whole
    // economy's money into not-a-number through the wages.
    product.SoldUnits = product.UnitPrice == 0 ? 0 : money / product.UnitPrice;
    product.LabourUnits = product.SoldUnits * product.LabourRate;
    const double wages = product.LabourUnits * product.UnitPrice * product.WageRate;
    if (TalvorEntityLink* link = product.WageLink; link && isResolved(*link)) {
        post(*link->Source, *link, wages, i, PostTo::Income);
        addValue(*link->Source, "Wages", i, wages);
    }
    if (depth + 1 >= maxInputDepth) return;
    for (auto& [name, input] : product.SecondaryProducts)
        if (input.Product) buy(*input.Product, money * input.ProductRatio, i, depth + 1);
}

}  // namespace

void TalvorProduct::purchase(double money, uint32_t i)
{
    buy(*this, money, i, 0);
}
