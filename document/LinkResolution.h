#pragma once

#include "EntityIndex.h"
#include "LoadObserver.h"
#include "TalvorEconomy.h"

// Points every link at its target, governments first, then consumers, then producers,
// each in registry order and link order, and builds its route. A target that is not
// found is reported as: owner name, LinkToGov and LinkTo, joined by single blanks; that
// link keeps no Source, no Target and no route.
// `index` is of `economy` as it is now.
void resolveLinks(TalvorEconomy& economy, const EntityIndex& index, LoadObserver* observer);
