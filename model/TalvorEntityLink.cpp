/*
 * Implements field-wise copying of links, mapping a type name to its rule code, looking up the
 * target's product and building the diagram route. setType consults a fixed table built on first
 * use. buildRoute reads both ends' anchors as they stand.
 */
#include "TalvorEntityLink.h"

#include "TalvorEntityData.h"

#include <map>

// Members are default-constructed first and then assigned, so the colour keeps its zero
// initialisers.
TalvorEntityLink::TalvorEntityLink(const TalvorEntityLink& other)
{
    *this = other;
}

TalvorEntityLink& TalvorEntityLink::operator=(const TalvorEntityLink& other)
{
    if (this == &other) return *this;
    Name = other.Name;
    LinkTo = other.LinkTo;
    LinkToGov = other.LinkToGov;
    TypeCode = other.TypeCode;
    OwnerKind = other.OwnerKind;
    Type = other.Type;
    Description = other.Description;
    ProductName = other.ProductName;
    UseConstant = other.UseConstant;
    LinkValue = other.LinkValue;
    LinkFactor = other.LinkFactor;
    Flow = other.Flow;
    Route = other.Route;
    Source = other.Source;
    Target = other.Target;
    return *this;
}

void TalvorEntityLink::setType(const std::string& typeName)
{
    static const std::map<std::string, LinkType> codes = {
        {"Wages", LinkType::Wages},
        {"Products", LinkType::Products},
        {"Tax", LinkType::Tax},
        {"Infrastructure", LinkType::Infrastructure},
        {"Expenses", LinkType::Expenses},
        {"Investment2", LinkType::Investment2},
        {"Welfare", LinkType::Welfare},
        {"StabilityPayment", LinkType::StabilityPayment},
        {"StabilityTax", LinkType::StabilityTax},
        {"Owner", LinkType::Owner},
    };
    Type = typeName;
    // "Investment" is missing from the table because its code depends on the owner's kind.
    if (typeName == "Investment") {
        // A government's investment link has no rule, so its code stays as it was.
        if (OwnerKind == EntityKind::Producer) TypeCode = LinkType::ProducerInvestment;
        if (OwnerKind == EntityKind::Consumer) TypeCode = LinkType::ConsumerInvestment;
        return;
    }
    // The match is exact and case-sensitive. Type is already set even when TypeCode is left
    // unchanged.
    if (auto it = codes.find(typeName); it != codes.end()) TypeCode = it->second;
}

TalvorProduct* TalvorEntityLink::findProduct() const
{
    // Both ends must be set, as for any resolved link, even though only Target is read.
    if (Source == nullptr || Target == nullptr) return nullptr;
    auto it = Target->Products.find(ProductName);
    return it == Target->Products.end() ? nullptr : &it->second;
}

void TalvorEntityLink::buildRoute(TalvorEntityData& target)
{
    Target = &target;
    // Clearing first makes a rebuild replace the route rather than append to it.
    Route.clear();
    const Point3 t = target.InAnchor;
    // Without an owner the route degenerates to the target's anchor rather than
    // running from an arbitrary origin.
    const Point3 s = Source ? Source->OutAnchor : t;
    // The route leaves s along x, then y, then z to the midpoint, then runs z, y, x to t, so every
    // segment is axis-aligned. For example, s=(0,0,0) and t=(4,2,0) give m=(2,1,0) and the points
    // (0,0,0), (2,0,0), (2,1,0), (2,1,0), (2,1,0), (2,2,0), (4,2,0).
    const Point3 m = {(s.x + t.x) / 2, (s.y + t.y) / 2, (s.z + t.z) / 2};
    const Point3 points[] = {
        s, {m.x, s.y, s.z}, {m.x, m.y, s.z}, m, {m.x, m.y, t.z}, {m.x, t.y, t.z}, t,
    };
    // This stores 21 doubles: seven points of three coordinates each.
    for (const Point3& p : points) {
        Route.push_back(p.x);
        Route.push_back(p.y);
        Route.push_back(p.z);
    }
}
