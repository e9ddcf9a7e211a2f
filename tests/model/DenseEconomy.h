#pragma once

#include "EconomyBuilder.h"

// A small economy that reaches every rule at its hardest: shortfalls that scale flows twice,
// stable and unstable governments, welfare, stability payments and taxes, investments
// past their waiting periods, owner payments, a constant flow, chains of inputs (one
// unpriced, one without a wage link), a product link to a missing product, an unresolved
// link, a consumer of no government and one buying nothing, a government without
// consumers, loaded income, expenses and flows, and loaded series shorter and longer
// than the run.
inline void buildDenseEconomy(TalvorEconomy& economy)
{
    EconomyBuilder build{economy};
    TalvorEntity& g = build.government("G", 40);
    g.StabilityPercent = 5;
    g.StabilityTaxRate = 0.02;
    TalvorEntity& h = build.government("H", 3);
    build.government("Empty", 7);
    TalvorEntity& p = build.producer("G", "P", 20);
    TalvorEntity& q = build.producer("H", "Q", 1);
    TalvorEntity& r = build.producer("H", "R", 0);
    TalvorEntity& c = build.consumer("G", "C", 30, 10);
    TalvorEntity& d = build.consumer("H", "D", 2, 40);
    TalvorEntity& stray = build.consumer("Nowhere", "S", 9, 3);
    TalvorEntity& idle = build.consumer("H", "E", 4, 5);  // buys nothing
    EconomyBuilder::link(idle, "Tax", "Tax", h);
    for (TalvorEntity* e : {&c, &d, &stray, &idle}) e->TaxRate = 0.1;
    p.TaxRate = q.TaxRate = 0.2;
    p.InvestmentRate = q.InvestmentRate = 0.5;
    p.ProfitMargin = 0.1;
    EconomyBuilder::link(p, "Wages", "Wages", c);
    EconomyBuilder::link(q, "Wages", "Wages", d);
    EconomyBuilder::product(p, "Bread", 2, 0.5, 0.4, "Wages");
    EconomyBuilder::product(q, "Flour", 1.5, 0.7, 0.3, "Wages");
    EconomyBuilder::product(q, "Free", 0, 0.5, 0.3, "Wages");
    EconomyBuilder::product(r, "Salt", 1, 0.2, 0.2);
    p.Data.Products["Bread"].SecondaryProducts["Flour"].ProductRatio = 0.4;
    p.Data.Products["Bread"].SecondaryProducts["Flour"].Product = &q.Data.Products["Flour"];
    q.Data.Products["Flour"].SecondaryProducts["Free"].ProductRatio = 0.5;
    q.Data.Products["Flour"].SecondaryProducts["Free"].Product = &q.Data.Products["Free"];
    q.Data.Products["Flour"].SecondaryProducts["Salt"].ProductRatio = 0.1;
    q.Data.Products["Flour"].SecondaryProducts["Salt"].Product = &r.Data.Products["Salt"];
    for (TalvorEntity* buyer : {&c, &d, &stray}) {
        EconomyBuilder::link(*buyer, "Shop", "Products", p).ProductName = "Bread";
        EconomyBuilder::link(*buyer, "Tax", "Tax", g);
        EconomyBuilder::link(*buyer, "Steady", "StabilityTax", g);
    }
    EconomyBuilder::link(d, "Flour", "Products", q).ProductName = "Flour";
    EconomyBuilder::link(d, "Missing", "Products", q).ProductName = "Cake";
    TalvorEntityLink& save = EconomyBuilder::link(c, "Save", "Investment", p);
    save.LinkValue = 0.3;
    save.Flow.Values = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EconomyBuilder::link(g, "Welfare", "Welfare", c);
    EconomyBuilder::link(g, "Stability", "StabilityPayment", d);
    EconomyBuilder::link(h, "Welfare", "Welfare", d);
    EconomyBuilder::link(p, "Owner", "Owner", c).LinkValue = 0.05;
    EconomyBuilder::link(p, "Invest", "Investment", q);
    EconomyBuilder::link(q, "Tax", "Tax", h);
    EconomyBuilder::link(q, "Steady", "StabilityTax", g);
    TalvorEntityLink& fixed = EconomyBuilder::link(q, "Fixed", "Tax", h);
    fixed.UseConstant = true;
    fixed.LinkValue = 0.25;
    TalvorEntityLink& lost = EconomyBuilder::link(c, "Lost", "Tax", g);
    lost.Target = nullptr;
    EconomyBuilder::resolveWageLinks(p);
    EconomyBuilder::resolveWageLinks(q);
    EconomyBuilder::data(p, "Inflation", {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1, 0.11, 0.12});
    EconomyBuilder::data(d, "PopulationGrowth", {1, -2, 3});
    EconomyBuilder::data(c, "Income", {0, 5, 0, 7});
    EconomyBuilder::data(q, "Expenses", {0, 0, 30});
    EconomyBuilder::data(h, "WelfareInput", {0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2});
    economy.DataYears = 8;
}

