#pragma once

// Internal: the entities of one run in the order the phases visit them, gathered once so
// the periods walk plain lists rather than the registries' trees. It points into the
// registries, so it lives no longer than the run that built it.

#include "TalvorEconomy.h"

#include <cstddef>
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
        visit(consumers, f);
        visit(producers, f);
        visit(governments, f);
    }

    // f on each entity of the list in turn. A phase visits too many entities for the
    // caches to keep them between phases, so the memory of one a few places ahead is
    // asked for while f works on the current one.
    template <typename F>
    static void visit(const std::vector<TalvorEntity*>& list, F&& f)
    {
        constexpr std::size_t ahead = 4;
        const std::size_t n = list.size();
        for (std::size_t j = 0; j < n; ++j) {
            if (j + ahead < n) list[j + ahead]->prefetchRunState();
            f(*list[j]);
        }
    }
};
