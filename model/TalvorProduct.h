#pragma once

#include "TalvorSecondaryProduct.h"

#include <cstddef>
#include <limits>
#include <map>
#include <string>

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
    // The link named LinkName (the last of that name) of the maker that Government and
    // Producer name, as its place in that maker's Links: a place stays right when the
    // maker's links grow, where a pointer would dangle.
    static constexpr std::size_t NoWageLink = std::numeric_limits<std::size_t>::max();
    std::size_t WageLink = NoWageLink;

    double LoadedUnitPrice = 1.0;
    double LoadedWageRate = 1.0;
};
