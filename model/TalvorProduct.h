#pragma once

#include "TalvorSecondaryProduct.h"

#include <map>
#include <string>

class TalvorEntityLink;

// A product that a producer offers. A run leaves its compounded prices and last purchase
// here; the loaded values (LoadedUnitPrice, LoadedWageRate) are what every run starts from.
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
};
