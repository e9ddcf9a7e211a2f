#pragma once

#include "TalvorSecondaryProduct.h"

#include <map>
#include <string>

class TalvorEntityLink;

// A product that a producer offers. Prices compound within a run; the loaded values
// (LoadedUnitPrice, LoadedWageRate) are what every run starts from.
class TalvorProduct {
public:
    virtual ~TalvorProduct() = default;

    std::string Name;
    std::string Government;
    std::string Producer;
    std::string LinkName;
    double UnitPrice = 1.0;
    double SoldUnits = 0;
    double WageRate = 1.0;
    double LabourUnits = 0;
    double LabourRate = 1.0;
    std::map<std::string, TalvorSecondaryProduct> SecondaryProducts;
    TalvorEntityLink* WageLink = nullptr;  // the maker's link named LinkName; not owned

    double LoadedUnitPrice = 1.0;
    double LoadedWageRate = 1.0;

    // Records a purchase worth `money` at period i: pays the wages through WageLink and
    // buys the inputs in turn. The loader cuts cycles of inputs; inputs nested deeper than
    // 64 levels, or past 131072 purchases in one call, are not bought, so no model can
    // exhaust the stack or the time. A product without a price sells no units and pays
    // no wages.
    void purchase(double money, uint32_t i);
};
