#include "DocumentTestSupport.h"
#include "EntityIndex.h"

#include <gtest/gtest.h>

namespace {

using doctest::RecordingObserver;

// Names that collide in every way a look-up could confuse them: a government and members
// of one name, a producer and a consumer of one name, one name under two governments,
// names that differ only in case, and members under the government named "".
void crowd(TalvorEconomy& economy)
{
    for (const char* name : {"G", "g", "Both", "Twin"}) economy.governments[name].Name = name;
    for (auto [gov, name] : {std::pair{"G", "Both"}, {"G", "Shop"}, {"g", "Shop"}, {"G", "shop"}, {"", "Shop"},
                             {"H", "Twin"}}) {
        economy.producers[gov][name].Name = name;
    }
    for (auto [gov, name] : {std::pair{"G", "Both"}, {"G", "Shop"}, {"G", "Home"}, {"G", "home"}, {"", "Home"},
                             {"H", "Home"}}) {
        economy.consumers[gov][name].Name = name;
    }
}

TEST(EntityIndex, findsWhatTheRegistriesFindByteForByte)
{
    TalvorEconomy economy;
    crowd(economy);
    const EntityIndex index(economy);
    const std::vector<std::string> governments = {"G", "g", "H", "", "Nowhere", "G "};
    const std::vector<std::string> names = {"G", "g", "Both", "Twin", "Shop", "shop", "SHOP", "Home", "home", "", "Missing"};
    int found = 0;
    for (const std::string& gov : governments) {
        for (const std::string& name : names) {
            SCOPED_TRACE(gov + "/" + name);
            EXPECT_EQ(index.entity(gov, name), economy.findEntity(gov, name));
            EXPECT_EQ(index.producer(gov, name), economy.findProducer(gov, name));
            EXPECT_EQ(index.consumer(gov, name), economy.findConsumer(gov, name));
            found += economy.findEntity(gov, name) != nullptr;
        }
        EXPECT_EQ(index.government(gov), economy.findGovernment(gov));
    }
    EXPECT_GT(found, 20);
    // The order of preference, spelt out: a government whatever the government named,
    // then the producer, then the consumer.
    EXPECT_EQ(index.entity("H", "Twin"), &economy.governments["Twin"]);
    EXPECT_EQ(index.entity("G", "Both"), &economy.governments["Both"]);
    EXPECT_EQ(index.entity("G", "Shop"), &economy.producers["G"]["Shop"]);
    EXPECT_EQ(index.entity("", "Home"), &economy.consumers[""]["Home"]);
    EXPECT_EQ(index.entity("G", "SHOP"), nullptr);
}

// Loads through the reader: the index is built after every entity is read, so a later
// duplicate that replaced an earlier one is the one links and products reach.
TEST(EntityIndex, resolvesToTheEntityThatSurvivesAndReportsWhatIsMissing)
{
    const std::string path = doctest::scratchDirectory("entity-index") + "/model.xml";
    doctest::writeText(path, R"(<Settings DataYears="2">
  <Entity Name="G" Type="Government"/>
  <Entity Name="Mill" GovName="G" Type="Producer" X="1">
    <Link Name="Pay" Type="Wages" LinkTo="Home" LinkToGov="G"/>
  </Entity>
  <Entity Name="Home" GovName="G" Type="Consumer">
    <Link Name="Buy" Type="Products" LinkTo="Mill" LinkToGov="G" ProductName="Flour"/>
    <Link Name="Case" Type="Products" LinkTo="mill" LinkToGov="G"/>
    <Link Name="Elsewhere" Type="Products" LinkTo="Mill" LinkToGov="H"/>
  </Entity>
  <Entity Name="Mill" GovName="G" Type="Producer" X="5">
    <Link Name="Pay" Type="Wages" LinkTo="Home" LinkToGov="G"/>
    <Product Name="Flour" Government="G" Producer="Mill" LinkName="Pay" UnitPrice="2"/>
    <Product Name="Bread" Government="G" Producer="Bakery" UnitPrice="3"/>
  </Entity>
</Settings>
)");
    CBrennicDoc document;
    RecordingObserver observer;
    const auto outcome = document.open(path, &observer);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    TalvorEntity* mill = document.findProducer("G", "Mill");
    TalvorEntity* home = document.findConsumer("G", "Home");
    ASSERT_NE(mill, nullptr);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(mill->Data.X, 5);
    EXPECT_EQ(home->Links[0].Target, &mill->Data);
    EXPECT_EQ(home->Links[1].Target, nullptr);
    EXPECT_EQ(home->Links[2].Target, nullptr);
    EXPECT_EQ(mill->Data.Products.at("Flour").WageLink, 0u);
    EXPECT_EQ(observer.unresolved,
              (std::vector<std::string>{"Home G mill", "Home H Mill", "Bread G Bakery"}));
}

}  // namespace
