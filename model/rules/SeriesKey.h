#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The series the period rules address by name, as small numbers, so a run can keep a
// direct reference to each entity's series instead of looking its name up every period.
enum class SeriesKey : std::uint8_t {
    Balance,
    CashRelease,
    Count,
    CumulativeInvestment,
    CumulativeLoss,
    Distress,
    Expenses,
    Income,
    IncomeChange,
    Inflation,
    InvestmentInput,
    InvestmentRate,
    MaxExpense,
    MaxIncome,
    PopulationGrowth,
    Price,
    ProductPrice,
    ProductsPurchased,
    ProfitMargin,
    SalesCount,
    StabilityPercent,
    StabilityTaxRate,
    StabiltyRate,
    TaxRate,
    TotalCash,
    Wages,
    WelfareInput,
    WelfarePayment,
};

inline constexpr std::size_t SeriesKeyCount = static_cast<std::size_t>(SeriesKey::WelfarePayment) + 1;

// The series name each key stands for, in the order of the keys, which is name order.
inline constexpr std::array<std::string_view, SeriesKeyCount> SeriesKeyNames = {
    "Balance",          "CashRelease",      "Count",        "CumulativeInvestment", "CumulativeLoss",
    "Distress",         "Expenses",         "Income",       "IncomeChange",         "Inflation",
    "InvestmentInput",  "InvestmentRate",   "MaxExpense",   "MaxIncome",            "PopulationGrowth",
    "Price",            "ProductPrice",     "ProductsPurchased", "ProfitMargin",    "SalesCount",
    "StabilityPercent", "StabilityTaxRate", "StabiltyRate", "TaxRate",              "TotalCash",
    "Wages",            "WelfareInput",     "WelfarePayment",
};

static_assert(std::is_sorted(SeriesKeyNames.begin(), SeriesKeyNames.end()), "key names must be in name order");

inline constexpr std::string_view seriesKeyName(SeriesKey key)
{
    return SeriesKeyNames[static_cast<std::size_t>(key)];
}
