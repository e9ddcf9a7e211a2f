/*
 * Holds only data: the three fixed name lists, one per entity kind. All three begin with the same
 * five names in the same places (Balance, Income, InvestmentInput, WelfareInput, MaxIncome), and
 * each also has Count and PopulationGrowth.
 */
#include "SeriesNames.h"

// Each array's size must equal the one in the included header's declaration, so adding or removing
// a name means changing both.
const std::array<std::string_view, 20> consumerSeriesNames = {
    "Balance",          "Income",           "InvestmentInput", "WelfareInput",  "MaxIncome",
    "Expenses",         "MaxExpense",       "Count",           "PopulationGrowth", "Distress",
    "StabilityPercent", "StabilityTaxRate", "IncomeChange",    "CumulativeLoss", "CumulativeInvestment",
    "PrePurchase",      "ProductsPurchased", "TaxRate",        "Price",         "WelfarePayment",
};

// Wages, SalesCount, ProductPrice, ProfitMargin, InvestmentRate and Inflation appear only in this
// list.
const std::array<std::string_view, 20> producerSeriesNames = {
    "Balance",      "Income",       "InvestmentInput", "WelfareInput",   "MaxIncome",
    "Wages",        "Expenses",     "Count",           "PopulationGrowth", "SalesCount",
    "ProductPrice", "ProfitMargin", "IncomeChange",    "CumulativeLoss", "CumulativeInvestment",
    "InvestmentRate", "StabilityPercent", "StabilityTaxRate", "TaxRate", "Inflation",
};

// CashRelease, which settlement writes for a stable government, appears only in this list, as do
// TotalCash and StabilityPayment.
const std::array<std::string_view, 14> governmentSeriesNames = {
    "Balance",   "Income",      "InvestmentInput",  "WelfareInput",     "MaxIncome",
    "Expenses",  "Count",       "PopulationGrowth", "TotalCash",        "CashRelease",
    "StabilityPayment", "StabilityPercent", "StabilityTaxRate", "StabiltyRate",
};
