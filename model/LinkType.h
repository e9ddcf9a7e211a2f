#pragma once

#include <cstdint>

// Which period rule moves money along a link. Code 2 is given to no type name.
enum class LinkType : int32_t {
    None = 0,
    Wages = 1,
    Products = 3,
    Tax = 4,
    Infrastructure = 5,
    Expenses = 6,
    ProducerInvestment = 7,
    ConsumerInvestment = 8,
    Investment2 = 9,
    Welfare = 10,
    StabilityPayment = 11,
    StabilityTax = 12,
    Owner = 13,
};
