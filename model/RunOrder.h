#pragma once

// Internal: the entities of one run in the order the phases visit them, gathered once so
// the periods walk plain lists rather than the registries' trees. It points into the
// registries, so it lives no longer than the run that built it.

#include "TalvorEconomy.h"

#include <vector>

struct RunOrder {
    struct Economy {
        TalvorEntity* government;
        std::vector<TalvorEntity*> members;  // its consumers, then its producers
    };
    std::vector<TalvorEntity*> consumers;
    std::vector<TalvorEntity*> producers;
    std::vector<TalvorEntity*> governments;
    std::vector<Economy> economies;

    explicit RunOrder(TalvorEconomy& economy);

    // Consumers, then producers, then governments: the order of a period's phases.
    template <typename F>
    void forEachEntity(F&& f) const
    {
        for (TalvorEntity* e : consumers) f(*e);
        for (TalvorEntity* e : producers) f(*e);
        for (TalvorEntity* e : governments) f(*e);
    }
};
