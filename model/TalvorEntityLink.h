#pragma once

#include "EntityKind.h"
#include "LinkType.h"
#include "TalvorEntityDataTimeSeries.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TalvorEntityData;
class TalvorProduct;

// A directed money relation from its owner (Source, which pays) to its target.
class TalvorEntityLink {
public:
    TalvorEntityLink() = default;
    // Copies every field but the colour, which the run set-up gives.
    TalvorEntityLink(const TalvorEntityLink& other);
    TalvorEntityLink& operator=(const TalvorEntityLink& other);
    virtual ~TalvorEntityLink() = default;

    LinkType TypeCode = LinkType::None;
    EntityKind OwnerKind = EntityKind::Producer;
    bool UseConstant = false;
    double LinkValue = 0;
    TalvorEntityData* Source = nullptr;  // not owned
    TalvorEntityData* Target = nullptr;  // not owned

    std::string Name;
    std::string LinkTo;
    std::string LinkToGov;
    std::string Type;
    std::string Description;
    std::string ProductName;
    uint8_t R = 0, G = 0, B = 0;
    double LinkFactor = 1.0;
    TalvorEntityDataTimeSeries Flow;
    std::vector<double> Route;  // x, y, z of each point of the diagram polyline

    // Sets Type, and TypeCode by the exact type name (OwnerKind decides "Investment");
    // an unknown name leaves TypeCode as it was.
    void setType(const std::string& typeName);

    // The target's product of ProductName, or null when unresolved or missing.
    TalvorProduct* findProduct() const;

    // Sets Target and the seven-point route from the owner's OutAnchor to the target's InAnchor.
    void buildRoute(TalvorEntityData& target);
};
