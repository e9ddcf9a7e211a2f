#pragma once

#include <string>

class TalvorProduct;

// An input that making a product consumes: ProductRatio of money per unit of money spent.
class TalvorSecondaryProduct {
public:
    virtual ~TalvorSecondaryProduct() = default;

    std::string Name;
    std::string Government;
    std::string Producer;
    std::string ProductName;
    double ProductRatio = 0;
    TalvorProduct* Product = nullptr;  // resolved at load; not owned
};
