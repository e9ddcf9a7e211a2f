#pragma once

#include "Point3.h"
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

    void addExpenses(double amount, std::size_t i) { getSeries("Expenses").valueAt(i) += amount; }
    void addIncome(double amount, std::size_t i) { getSeries("Income").valueAt(i) += amount; }
    void addInvestmentInput(double amount, std::size_t i) { getSeries("InvestmentInput").valueAt(i) += amount; }

    // InAnchor, OutAnchor and the eight Anchors from X, Y, Z.
    void computeAnchors();
};
