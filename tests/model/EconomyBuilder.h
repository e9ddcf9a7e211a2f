#pragma once

// Builds small economies in code the way the model-file reader leaves them: entities in
// their registry slots, links with Source and Target set, wage links resolved.

#include "TalvorEconomy.h"

#include <string>

struct EconomyBuilder {
    TalvorEconomy& economy;

    TalvorEntity& government(const std::string& name, double balance = 0)
    {
        return place(economy.governments[name], name, "", "Government", balance);
    }
    TalvorEntity& consumer(const std::string& gov, const std::string& name, double balance = 0, double count = 0)
    {
        TalvorEntity& e = place(economy.consumers[gov][name], name, gov, "Consumer", balance);
        e.Count = count;
        return e;
    }
    TalvorEntity& producer(const std::string& gov, const std::string& name, double balance = 0)
    {
        return place(economy.producers[gov][name], name, gov, "Producer", balance);
    }

    // Appends a resolved link.
    static TalvorEntityLink& link(TalvorEntity& owner, const std::string& name, const std::string& type,
                                  TalvorEntity& target)
    {
        TalvorEntityLink link;
        link.Name = name;
        link.LinkTo = target.Name;
        link.LinkToGov = target.GovName;
        link.OwnerKind = owner.Kind;
        link.setType(type);
        link.Source = &owner.Data;
        link.Target = &target.Data;
        owner.Links.push_back(link);
        return owner.Links.back();
    }

    static TalvorProduct& product(TalvorEntity& maker, const std::string& name, double unitPrice,
                                  double labourRate, double wageRate, const std::string& wageLink = "")
    {
        TalvorProduct& p = maker.Data.Products[name];
        p.Name = name;
        p.Producer = maker.Name;
        p.Government = maker.GovName;
        p.UnitPrice = unitPrice;
        p.LabourRate = labourRate;
        p.WageRate = wageRate;
        p.LinkName = wageLink;
        for (std::size_t l = 0; l < maker.Links.size(); ++l)
            if (maker.Links[l].Name == wageLink) p.WageLink = l;
        return p;
    }

    // Finds the maker's products' wage links by name, for links added after the product.
    static void resolveWageLinks(TalvorEntity& maker)
    {
        for (auto& [name, product] : maker.Data.Products)
            for (std::size_t l = 0; l < maker.Links.size(); ++l)
                if (maker.Links[l].Name == product.LinkName) product.WageLink = l;
    }

    // Values of a named series, as the model file's Data elements give them.
    static void data(TalvorEntity& e, const std::string& series, std::vector<double> values)
    {
        e.Data.getSeries(series).Values = std::move(values);
    }

private:
    static TalvorEntity& place(TalvorEntity& slot, const std::string& name, const std::string& gov,
                               const std::string& type, double balance)
    {
        slot.Name = name;
        slot.Data.Name = name;
        slot.GovName = gov;
        slot.Type = type;
        entityKindFromType(type, slot.Kind);
        slot.Balance = balance;
        return slot;
    }
};

inline double at(TalvorEntity& e, const std::string& series, std::size_t i)
{
    return e.Data.getSeries(series).valueAt(i);
}
