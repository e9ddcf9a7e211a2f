#pragma once

#include "Point3.h"
#include "RunValues.h"
#include "SeriesCache.h"
#include "SeriesKey.h"
#include "TalvorEntityDataTimeSeries.h"
#include "TalvorProduct.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// An entity's series by name, its products, and its place in the relationship diagram.
class TalvorEntityData {
    // Leads the object, so what the periods read shares the owner's first cache lines.
    RunValues runValues_;

public:
    virtual ~TalvorEntityData() = default;

    std::string Name;
    std::map<std::string, TalvorEntityDataTimeSeries> Series;
    double X = 0, Y = 0, Z = 0;
    Point3 InAnchor;
    std::vector<Point3> Anchors;
    Point3 OutAnchor;
    std::map<std::string, TalvorProduct> Products;

    // Finds the series of that name, creating an empty one when absent. Never fails.
    TalvorEntityDataTimeSeries& getSeries(const std::string& name);
    // getSeries of the key's name, remembered after the first look-up of a run.
    TalvorEntityDataTimeSeries& series(SeriesKey key)
    {
        if (TalvorEntityDataTimeSeries* known = cache_.find(key)) [[likely]]
            return *known;
        return lookUpAndRemember(key);
    }
    // The key's series when a look-up of this run has found it, else null; looks nothing up.
    TalvorEntityDataTimeSeries* rememberedSeries(SeriesKey key) const { return cache_.find(key); }
    // Needed only when series leave the map other than by replacing it.
    void forgetCachedSeries() { cache_.clear(); }
    // For a walk along the map that meets the key's series anyway; `found` must be the
    // map's series of the key's name.
    void rememberSeries(SeriesKey key, TalvorEntityDataTimeSeries& found) { cache_.remember(key, found); }

    // The key's value at period k: straight in the values a running simulation pinned,
    // else through series(key).valueAt(k).
    double& cell(SeriesKey key, std::size_t k)
    {
        if (double* pinned = runValues_.find(key)) [[likely]]
            return pinned[k];
        return series(key).valueAt(k);
    }
    // Pins every remembered series that holds at least n values; see RunValues. The run
    // set-up remembers every series of a key name, so that is every such series.
    void pinRunValues(std::size_t n);
    void unpinRunValues() { runValues_.unpinAll(); }
    void prefetchRunValues() const { runValues_.prefetch(); }

    void addExpenses(double amount, std::size_t i) { cell(SeriesKey::Expenses, i) += amount; }
    void addIncome(double amount, std::size_t i) { cell(SeriesKey::Income, i) += amount; }
    void addInvestmentInput(double amount, std::size_t i) { cell(SeriesKey::InvestmentInput, i) += amount; }

    // InAnchor, OutAnchor and the eight Anchors from X, Y, Z.
    void computeAnchors();

private:
    TalvorEntityDataTimeSeries& lookUpAndRemember(SeriesKey key);
    SeriesCache cache_;
};
