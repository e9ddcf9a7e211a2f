#pragma once

#include "Point3.h"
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
    // Needed only when series leave the map other than by replacing it.
    void forgetCachedSeries() { cache_.clear(); }

    void addExpenses(double amount, std::size_t i) { series(SeriesKey::Expenses).valueAt(i) += amount; }
    void addIncome(double amount, std::size_t i) { series(SeriesKey::Income).valueAt(i) += amount; }
    void addInvestmentInput(double amount, std::size_t i) { series(SeriesKey::InvestmentInput).valueAt(i) += amount; }

    // InAnchor, OutAnchor and the eight Anchors from X, Y, Z.
    void computeAnchors();

private:
    TalvorEntityDataTimeSeries& lookUpAndRemember(SeriesKey key);
    SeriesCache cache_;
};
