#pragma once

// Internal: which series each rule reads or writes, per entity kind and per link type
// with its owner's kind. The compiled model gives each of them a column; a series the
// model file does not give is made by the run, as long as its touches say.

#include "EntityKind.h"
#include "LinkType.h"
#include "SeriesKey.h"

#include <cstdint>
#include <span>

struct SeriesTouch {
    enum When : uint8_t { AtStart, AtPeriod, AtPrevious };  // period 0, period i, period i-1
    SeriesKey key;
    When when;
    uint8_t firstPeriod = 1;  // the first period i whose rules touch it
};

// The period-0 values, the phase rules of the kind and its settlement, on the entity itself.
std::span<const SeriesTouch> ownTouches(EntityKind kind);

// A resolved link's rule, on its owner and on its target, when an owner of that kind
// runs it. A Products link touches these only when its product is found; its purchase
// then also makes every wage link it reaches touch wageLinkOwner/TargetTouches.
struct LinkTouches {
    std::span<const SeriesTouch> owner;
    std::span<const SeriesTouch> target;
};
LinkTouches linkTouches(LinkType type, EntityKind ownerKind);
std::span<const SeriesTouch> wageLinkOwnerTouches();
std::span<const SeriesTouch> wageLinkTargetTouches();

// The rates an entity of the kind carries from each period to the next (each touched at
// i-1 and at i by its own rules above).
std::span<const SeriesKey> carriedRates(EntityKind kind);
bool carriesRate(EntityKind kind, SeriesKey key);

// The totals: every entity settled there has its balance read at i (a link named
// "Balance" stands in for it); a government also writes "TotalCash", and its "Count"
// when it has consumers.
inline constexpr SeriesTouch totalsBalanceTouch{SeriesKey::Balance, SeriesTouch::AtPeriod};
inline constexpr SeriesTouch totalsCashTouch{SeriesKey::TotalCash, SeriesTouch::AtPeriod};
inline constexpr SeriesTouch governmentCountTouch{SeriesKey::Count, SeriesTouch::AtPeriod};
