/*
 * Covers the value rules of entities, links and products. It checks what assignment and copying
 * keep, how series are looked up by name, and how type strings map to kind and link codes. It also
 * checks how a link builds its route between two entities' anchors.
 */
#include "EconomyBuilder.h"
#include "TalvorEntity.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Entity, assignmentKeepsVisibleAndLinkAmountsOfTheTarget)
{
    TalvorEntity loaded;
    loaded.Name = "C1";
    loaded.Type = "Consumer";
    loaded.Kind = EntityKind::Consumer;
    loaded.Balance = 50;
    loaded.TaxRate = 0.2;
    loaded.Visible = false;
    loaded.LinkAmounts = {1, 2};
    loaded.Links.resize(1);
    loaded.Data.getSeries("Balance").Values = {50};

    TalvorEntity slot;
    slot.LinkAmounts = {9};
    // Assignment takes the loaded data but keeps the slot's own Visible (true by default) and its
    // LinkAmounts {9}.
    slot = loaded;
    EXPECT_EQ(slot.Name, "C1");
    EXPECT_EQ(slot.Kind, EntityKind::Consumer);
    EXPECT_EQ(slot.TaxRate, 0.2);
    EXPECT_EQ(slot.Links.size(), 1u);
    EXPECT_EQ(slot.Data.getSeries("Balance").Values, std::vector<double>{50});
    EXPECT_TRUE(slot.Visible);
    EXPECT_EQ(slot.LinkAmounts, std::vector<double>{9});
}

TEST(Entity, findSeriesPrefersALinkFlowOfThatName)
{
    TalvorEntity e;
    e.Links.resize(2);
    e.Links[1].Name = "Balance";
    e.Links[1].Flow.Values = {3};
    e.Data.getSeries("Balance").Values = {1};
    // A link named "Balance" takes precedence over the data series of the same name.
    EXPECT_EQ(&e.findSeries("Balance"), &e.Links[1].Flow);
    EXPECT_EQ(&e.findSeries("Income"), &e.Data.getSeries("Income"));
}

TEST(Entity, kindFromTypeIsExact)
{
    EntityKind kind = EntityKind::Producer;
    EXPECT_TRUE(entityKindFromType("Government", kind));
    EXPECT_EQ(kind, EntityKind::Government);
    EXPECT_FALSE(entityKindFromType("consumer", kind));
    // Matching is case sensitive, and a failed match returns false and leaves kind unchanged.
    EXPECT_EQ(kind, EntityKind::Government);
}

TEST(Link, investmentCodeDependsOnTheOwnerKind)
{
    TalvorEntityLink consumerLink, producerLink, governmentLink;
    consumerLink.OwnerKind = EntityKind::Consumer;
    producerLink.OwnerKind = EntityKind::Producer;
    governmentLink.OwnerKind = EntityKind::Government;
    consumerLink.setType("Investment");
    producerLink.setType("Investment");
    governmentLink.setType("Investment");
    EXPECT_EQ(consumerLink.TypeCode, LinkType::ConsumerInvestment);
    EXPECT_EQ(producerLink.TypeCode, LinkType::ProducerInvestment);
    // "Investment" maps by owner kind: 8 for consumers, 7 for producers, and no code for
    // governments.
    EXPECT_EQ(governmentLink.TypeCode, LinkType::None);
    EXPECT_EQ(static_cast<int>(consumerLink.TypeCode), 8);
    EXPECT_EQ(static_cast<int>(producerLink.TypeCode), 7);
}

TEST(Link, typeNamesAreCaseSensitiveAndUnknownNamesKeepTheCode)
{
    TalvorEntityLink link;
    link.setType("wages");
    EXPECT_EQ(link.TypeCode, LinkType::None);
    EXPECT_EQ(link.Type, "wages");
    link.setType("StabilityTax");
    EXPECT_EQ(static_cast<int>(link.TypeCode), 12);
    link.setType("Nonsense");
    // An unknown name updates Type but keeps the previous code.
    EXPECT_EQ(link.TypeCode, LinkType::StabilityTax);
    EXPECT_EQ(link.Type, "Nonsense");
    link.setType("Owner");
    EXPECT_EQ(static_cast<int>(link.TypeCode), 13);
}

TEST(Link, copiesEverythingButTheColour)
{
    TalvorEntityData target;
    TalvorEntityLink link;
    link.Name = "Tax";
    link.R = 10;
    link.LinkValue = 0.5;
    link.UseConstant = true;
    link.Flow.Values = {1, 2};
    link.Route = {1, 2, 3};
    link.Target = &target;

    TalvorEntityLink copy(link);
    EXPECT_EQ(copy.Name, "Tax");
    EXPECT_EQ(copy.LinkValue, 0.5);
    EXPECT_TRUE(copy.UseConstant);
    EXPECT_EQ(copy.Flow.Values, link.Flow.Values);
    EXPECT_EQ(copy.Route, link.Route);
    EXPECT_EQ(copy.Target, &target);
    // Copy construction resets the colour, here R from 10 to 0, while the route, flow and Target
    // pointer carry over.
    EXPECT_EQ(copy.R, 0);

    TalvorEntityLink assigned;
    assigned.G = 7;
    assigned = link;
    EXPECT_EQ(assigned.R, 0);
    // Assignment leaves the target's colour alone: G stays 7 and R stays at its default 0.
    EXPECT_EQ(assigned.G, 7);
}

TEST(Link, routeRunsAxisByAxisThroughTheMiddle)
{
    TalvorEntityData c1, p1;
    c1.X = 6;
    p1.X = 3;
    c1.computeAnchors();
    p1.computeAnchors();
    TalvorEntityLink link;
    link.Source = &c1;
    link.buildRoute(p1);
    EXPECT_EQ(link.Target, &p1);
    // Seven xyz points, from (7, -0.5, 0) near the source at x = 6 to (4, 0.5, 0) near the target
    // at x = 3. The middle points sit at x 5.5, halfway between 7 and 4.
    EXPECT_EQ(link.Route, (std::vector<double>{7, -0.5, 0, 5.5, -0.5, 0, 5.5, 0, 0, 5.5, 0, 0, 5.5, 0, 0,
                                               5.5, 0.5, 0, 4, 0.5, 0}));
    // Building again replaces the route instead of appending: still 21 values.
    link.buildRoute(p1);
    EXPECT_EQ(link.Route.size(), 21u);
}

TEST(Product, copyKeepsInputs)
{
    TalvorProduct input;
    TalvorProduct bread;
    bread.SecondaryProducts["Flour"].Product = &input;
    bread.SecondaryProducts["Flour"].ProductRatio = 0.3;
    // The copy points at the same input product, not at a copy of it.
    const TalvorProduct copy = bread;
    ASSERT_EQ(copy.SecondaryProducts.count("Flour"), 1u);
    EXPECT_EQ(copy.SecondaryProducts.at("Flour").Product, &input);
    EXPECT_EQ(copy.SecondaryProducts.at("Flour").ProductRatio, 0.3);
}
