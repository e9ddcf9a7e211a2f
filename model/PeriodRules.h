#pragma once

// Internal: the per-kind rules of each period phase, called by TalvorEntity's phase
// operations. i is the period (at least 1); each rule reads period i-1 and writes i.

#include "TalvorEntity.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Steps every kind takes first in phase A: fresh link amounts, carried stability rates.
void startPeriodCommon(TalvorEntity& e, uint32_t i);

void consumerStartPeriod(TalvorEntity& e, uint32_t i);
void consumerPurchases(TalvorEntity& e, uint32_t i);
void consumerPayments(TalvorEntity& e, uint32_t i);
void consumerPopulation(TalvorEntity& e, uint32_t i);

void producerStartPeriod(TalvorEntity& e, uint32_t i);
void producerRatesAndPrices(TalvorEntity& e, uint32_t i);
void producerPayments(TalvorEntity& e, uint32_t i);

void governmentStartPeriod(TalvorEntity& e, uint32_t i);
void governmentCashRelease(TalvorEntity& e, uint32_t i);

// The product a resolved Products link buys, or null when the link or product is missing.
TalvorProduct* productOf(TalvorEntityLink& link);

// Link amounts sized to the links, so a phase never indexes past them.
inline void ensureLinkAmounts(TalvorEntity& e)
{
    if (e.LinkAmounts.size() != e.Links.size()) [[unlikely]]
        e.LinkAmounts.resize(e.Links.size(), 0.0);
}

// The links and their amounts of this period, side by side. No phase adds or removes a
// link, so a phase takes them once rather than through the entity at every step.
struct PhaseLinks {
    explicit PhaseLinks(TalvorEntity& e)
    {
        ensureLinkAmounts(e);
        links = e.Links;
        amounts = e.LinkAmounts;
    }
    std::size_t size() const { return links.size(); }

    std::span<TalvorEntityLink> links;
    std::span<double> amounts;
};
