#include "SeriesTouches.h"

#include <array>

namespace {

using K = SeriesKey;
using T = SeriesTouch;
constexpr T::When I = T::AtPeriod;
constexpr T::When P = T::AtPrevious;
constexpr T::When S = T::AtStart;

// Period 0, the common start of period and the settlement, which every kind shares.
#define COMMON                                                                                              \
    T{K::Balance, S}, T{K::Count, S}, T{K::StabilityTaxRate, S}, T{K::StabilityPercent, S},                 \
        T{K::StabilityTaxRate, P}, T{K::StabilityTaxRate, I}, T{K::StabilityPercent, P},                    \
        T{K::StabilityPercent, I}, T{K::InvestmentInput, I}, T{K::Income, I}, T{K::WelfareInput, I},        \
        T{K::Balance, P}, T{K::Balance, I}, T{K::Expenses, I}

constexpr auto consumer = std::to_array<T>({
    COMMON, T{K::Price, S}, T{K::TaxRate, S}, T{K::TaxRate, P}, T{K::TaxRate, I}, T{K::Price, P},
    T{K::Count, P}, T{K::ProductsPurchased, I}, T{K::Count, I}, T{K::PopulationGrowth, P}, T{K::Distress, I},
});
constexpr auto producer = std::to_array<T>({
    COMMON, T{K::TaxRate, S}, T{K::ProductPrice, S}, T{K::ProfitMargin, S}, T{K::InvestmentRate, S},
    T{K::TaxRate, P}, T{K::TaxRate, I}, T{K::ProfitMargin, P}, T{K::ProfitMargin, I}, T{K::InvestmentRate, P},
    T{K::InvestmentRate, I}, T{K::Count, P}, T{K::Count, I}, T{K::PopulationGrowth, I}, T{K::Inflation, I},
});
constexpr auto government = std::to_array<T>({
    COMMON, T{K::TotalCash, S}, T{K::TotalCash, I}, T{K::CashRelease, I},
});
#undef COMMON

constexpr auto none = std::array<T, 0>{};

constexpr auto consumerRates = std::to_array<K>({K::StabilityTaxRate, K::StabilityPercent, K::TaxRate});
constexpr auto producerRates =
    std::to_array<K>({K::StabilityTaxRate, K::StabilityPercent, K::TaxRate, K::ProfitMargin, K::InvestmentRate});
constexpr auto governmentRates = std::to_array<K>({K::StabilityTaxRate, K::StabilityPercent});
// Posting: the payer's expenses, the payee's income or investment input.
constexpr auto payer = std::to_array<T>({T{K::Expenses, I}});
constexpr auto payee = std::to_array<T>({T{K::Income, I}});

constexpr auto productsOwner = std::to_array<T>({T{K::Count, P}, T{K::Price, P}, T{K::MaxExpense, P}, T{K::Expenses, I}});
constexpr auto productsTarget = std::to_array<T>({T{K::SalesCount, I}, T{K::Income, I}});
constexpr auto consumerTaxOwner = std::to_array<T>({T{K::Income, I}, T{K::TaxRate, P}, T{K::Expenses, I}});
constexpr auto producerTaxOwner = std::to_array<T>({T{K::Income, I}, T{K::Expenses, I}, T{K::TaxRate, P}});
constexpr auto stabilityTaxOwner = std::to_array<T>({T{K::Balance, P}, T{K::Expenses, I}});
constexpr auto stabilityTaxTarget = std::to_array<T>({T{K::StabilityTaxRate, P}, T{K::CashRelease, P}, T{K::Income, I}});
constexpr auto consumerInvestmentOwner = std::to_array<T>({
    T{K::MaxIncome, P, 2}, T{K::MaxIncome, I, 2}, T{K::Income, I, 2}, T{K::Income, P, 2}, T{K::Expenses, I, 2},
    T{K::Expenses, P, 2}, T{K::CumulativeLoss, P, 2}, T{K::CumulativeLoss, I, 2}, T{K::IncomeChange, I, 2},
    T{K::Balance, P, 2}, T{K::Expenses, I},
});
constexpr auto producerInvestmentOwner = std::to_array<T>({
    T{K::MaxIncome, P, 3}, T{K::MaxIncome, I, 3}, T{K::Income, I, 3}, T{K::Income, P, 3}, T{K::CumulativeLoss, P, 3},
    T{K::CumulativeLoss, I, 3}, T{K::InvestmentRate, P, 3}, T{K::IncomeChange, I, 3}, T{K::Balance, P, 3},
    T{K::Expenses, I},
});
constexpr auto investmentTarget = std::to_array<T>({T{K::InvestmentInput, I}});
constexpr auto ownerOwner = std::to_array<T>({T{K::Balance, P}, T{K::Expenses, I}});
constexpr auto welfareOwner = std::to_array<T>({T{K::Balance, P}, T{K::StabilityPercent, P}, T{K::Expenses, I}});
constexpr auto welfareTarget = std::to_array<T>({T{K::MaxExpense, P}, T{K::Balance, P}, T{K::Income, I}, T{K::WelfarePayment, I}});
constexpr auto stabilityPaymentOwner =
    std::to_array<T>({T{K::StabiltyRate, I}, T{K::StabilityPercent, P}, T{K::Balance, P}, T{K::CashRelease, I}});
constexpr auto stabilityPaymentTarget = std::to_array<T>({
    T{K::MaxExpense, P}, T{K::Count, P}, T{K::Balance, P}, T{K::StabilityTaxRate, P}, T{K::Income, I}, T{K::TaxRate, P},
});
constexpr auto wageOwner = std::to_array<T>({T{K::Expenses, I}, T{K::Wages, I}});

}  // namespace

std::span<const SeriesTouch> ownTouches(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Consumer: return consumer;
    case EntityKind::Producer: return producer;
    case EntityKind::Government: return government;
    }
    return none;
}

LinkTouches linkTouches(LinkType type, EntityKind ownerKind)
{
    switch (ownerKind) {
    case EntityKind::Consumer:
        switch (type) {
        case LinkType::Products: return {productsOwner, productsTarget};
        case LinkType::Tax: return {consumerTaxOwner, payee};
        case LinkType::StabilityTax: return {stabilityTaxOwner, stabilityTaxTarget};
        case LinkType::ConsumerInvestment: return {consumerInvestmentOwner, investmentTarget};
        default: return {none, none};
        }
    case EntityKind::Producer:
        switch (type) {
        case LinkType::Tax: return {producerTaxOwner, payee};
        case LinkType::StabilityTax: return {stabilityTaxOwner, stabilityTaxTarget};
        case LinkType::ProducerInvestment: return {producerInvestmentOwner, investmentTarget};
        case LinkType::Owner: return {ownerOwner, payee};
        default: return {none, none};
        }
    case EntityKind::Government:
        switch (type) {
        case LinkType::Welfare: return {welfareOwner, welfareTarget};
        case LinkType::StabilityPayment: return {stabilityPaymentOwner, stabilityPaymentTarget};
        default: return {none, none};
        }
    }
    return {none, none};
}

std::span<const SeriesKey> carriedRates(EntityKind kind)
{
    switch (kind) {
    case EntityKind::Consumer: return consumerRates;
    case EntityKind::Producer: return producerRates;
    case EntityKind::Government: return governmentRates;
    }
    return {};
}

bool carriesRate(EntityKind kind, SeriesKey key)
{
    for (SeriesKey k : carriedRates(kind))
        if (k == key) return true;
    return false;
}

std::span<const SeriesTouch> wageLinkOwnerTouches()
{
    return wageOwner;
}

std::span<const SeriesTouch> wageLinkTargetTouches()
{
    return payee;
}
