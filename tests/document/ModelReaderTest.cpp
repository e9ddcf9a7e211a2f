/*
 * Opens small model files through CBrennicDoc::open and checks the reader's rules area by area:
 * settings, series and link text, rate precedence, colours, dropped and replaced entities,
 * registry order, link and product resolution, input cycles and special floating-point values. The
 * ReaderRules fixture reopens rules.xml for every test with a RecordingObserver attached, so a
 * test can look at both the loaded entities and what the observer was told. The other tests open
 * their own files.
 */
#include "DocumentTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using doctest::dataPath;
using doctest::RecordingObserver;
using Values = std::vector<double>;

class ReaderRules : public ::testing::Test {
protected:
    // Profit and MaxCash are set before open so the tests can see what the file leaves alone; a
    // fatal assertion here skips the test body, so every test may rely on C1 and P1 being found.
    void SetUp() override
    {
        document.Profit = 7.5;
        document.MaxCash = 3;
        auto outcome = document.open(dataPath("rules.xml"), &observer);
        ASSERT_TRUE(outcome.ok) << outcome.message;
        c1 = document.findConsumer("G1", "C1");
        p1 = document.findProducer("G1", "P1");
        ASSERT_NE(c1, nullptr);
        ASSERT_NE(p1, nullptr);
    }

    // Returns the first of C1's links with that name; an absent name throws out_of_range carrying
    // the name, which fails the test instead of returning a dangling reference.
    const TalvorEntityLink& link(const std::string& name) const
    {
        for (const TalvorEntityLink& candidate : c1->Links) {
            if (candidate.Name == name) {
                return candidate;
            }
        }
        throw std::out_of_range(name);
    }
    const Values& loadedSeries(const std::string& name) const { return c1->Data.Series.at(name).LoadedValues; }

    CBrennicDoc document;
    RecordingObserver observer;
    TalvorEntity* c1 = nullptr;
    TalvorEntity* p1 = nullptr;
};

TEST_F(ReaderRules, settingsKeepProfitAndMaxCashWhenAbsentAndIgnoreTimescale)
{
    // Profit still holds SetUp's 7.5 and LoadedMaxCash the 3 set as MaxCash, so the reader leaves
    // both alone when the file omits them.
    EXPECT_EQ(document.Profit, 7.5);
    EXPECT_EQ(document.LoadedMaxCash, 3);
    EXPECT_EQ(document.DataYears, 3);
    EXPECT_EQ(document.Timescale, 0);
    EXPECT_EQ(document.PeriodCount, 3);
}

TEST_F(ReaderRules, dataTextTakesOneSeparatorCharacterBetweenNumbers)
{
    EXPECT_EQ(loadedSeries("Semi"), (Values{1, 2, 3}));
    EXPECT_EQ(loadedSeries("CommaBlank"), (Values{1, 2, 3}));
    // The blank is skipped and the digit 2 is consumed as the separator.
    EXPECT_EQ(loadedSeries("Blanks"), (Values{1, 3, 0}));
    // Missing or unreadable numbers become 0 while the series keeps its length: Short stops after
    // 2, Broken after 1.
    EXPECT_EQ(loadedSeries("Short"), (Values{1, 2, 0, 0}));
    EXPECT_EQ(loadedSeries("Broken"), (Values{1, 0, 0, 0}));
    EXPECT_EQ(loadedSeries("Twice"), (Values{8, 9, 3}));
    EXPECT_EQ(c1->Data.Series.count(""), 0u) << "a Data element without a name is skipped";
}

TEST_F(ReaderRules, linkTextRepeatsTheLastNumberAndZeroesAfterGarbage)
{
    EXPECT_EQ(link("Flow2").Flow.LoadedValues, (Values{5, 7}));
    // The third period repeats the last number read, 7; after text that is not a number every
    // later period is 0, and a link without text keeps an empty series.
    EXPECT_EQ(link("Flow3").Flow.LoadedValues, (Values{5, 7, 7}));
    EXPECT_EQ(link("FlowBroken").Flow.LoadedValues, (Values{5, 0, 0, 0}));
    EXPECT_TRUE(link("NoText").Flow.LoadedValues.empty());
    EXPECT_EQ(link("Flow2").Flow.Name, "Flow2");
}

TEST_F(ReaderRules, rateValueAndFactorFollowTheirPrecedence)
{
    EXPECT_EQ(link("RateFactor").LinkValue, 4);
    EXPECT_EQ(link("RateFactor").LinkFactor, 0.25);
    // ValueWins shares RateFactor's 0.25 factor yet keeps its own value of 2; ZeroRate gets an
    // infinite factor rather than a refusal, and Shop falls back to factor 1.
    EXPECT_EQ(link("ValueWins").LinkValue, 2);
    EXPECT_EQ(link("ValueWins").LinkFactor, 0.25);
    EXPECT_EQ(link("FactorOnly").LinkValue, 0);
    EXPECT_EQ(link("FactorOnly").LinkFactor, 3);
    EXPECT_TRUE(std::isinf(link("ZeroRate").LinkFactor));
    EXPECT_EQ(link("Shop").LinkFactor, 1.0);
}

TEST_F(ReaderRules, useConstantIsSetByPresenceWhateverItsText)
{
    EXPECT_TRUE(link("FactorOnly").UseConstant);
    EXPECT_TRUE(link("ZeroRate").UseConstant);
    EXPECT_FALSE(link("Shop").UseConstant);
}

TEST_F(ReaderRules, coloursKeepTheLowEightBitsOfTheInteger)
{
    const TalvorEntity* g1 = document.findGovernment("G1");
    ASSERT_NE(g1, nullptr);
    // Only the low byte of each integer read is kept, so every channel lands in 0..255.
    EXPECT_EQ(g1->R, 44);
    EXPECT_EQ(g1->G, 255);
    EXPECT_EQ(g1->B, 0) << "%d reads the 0 of 0x10 and stops";
    EXPECT_EQ(g1->TaxRate, 0) << "a government's TaxRate is not read";
    EXPECT_EQ(g1->MaxCash, 10);
}

TEST_F(ReaderRules, entitiesWithoutNameOrKnownTypeAreDroppedAndDuplicatesReplaced)
{
    ASSERT_EQ(document.consumers.size(), 1u);
    EXPECT_EQ(document.consumers.at("G1").size(), 1u);
    EXPECT_EQ(document.findConsumer("G1", "Lower"), nullptr);
    EXPECT_EQ(document.findEntity("G1", "Typeless"), nullptr);
    // The later entity of a repeated name replaces the earlier one whole, links and balance
    // included, so P1 has the later one's two links and its balance of 100.
    ASSERT_EQ(p1->Links.size(), 2u);
    EXPECT_EQ(p1->Links[0].Name, "Second");
    EXPECT_EQ(p1->Balance, 100);
}

TEST_F(ReaderRules, registriesIterateInByteOrder)
{
    // Keys compare by bytes, so uppercase names precede lowercase ones and a name whose first byte
    // lies above the ASCII range comes last.
    std::vector<std::string> names;
    for (const auto& [name, government] : document.governments) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"G1", "Zeta", "alpha", "\xC3\xA9lan"}));
}

TEST_F(ReaderRules, linksResolveGovernmentsByNameAloneAndReportMissingTargets)
{
    const TalvorEntity* g1 = document.findGovernment("G1");
    EXPECT_EQ(link("RateFactor").Target, &g1->Data) << "wrong LinkToGov, government target";
    EXPECT_EQ(link("RateFactor").Source, &c1->Data);
    EXPECT_EQ(link("Buy").Target, &p1->Data);
    EXPECT_EQ(link("Buy").Route.size(), 21u);
    // An unresolved link keeps a null Source and Target and an empty Route, and the observer
    // records one line per unresolved link, in the order asserted below.
    EXPECT_EQ(link("Shop").Target, nullptr);
    EXPECT_EQ(link("Shop").Source, nullptr);
    EXPECT_TRUE(link("Shop").Route.empty());
    EXPECT_EQ(observer.unresolved, (std::vector<std::string>{"C1 G1 Shop", "Ghost G1 Nobody"}));
    EXPECT_EQ(observer.accepted, 1);
    EXPECT_EQ(observer.periods, 2);
}

TEST_F(ReaderRules, productsResolveWageLinkAndInputsAmongTheMakersProducts)
{
    const TalvorProduct& bread = p1->Data.Products.at("Bread");
    // When several links carry the wage link's name, the last one's index is stored; an input the
    // maker cannot supply keeps its ratio but a null Product, and an unmatched wage link leaves
    // NoWageLink.
    EXPECT_EQ(bread.WageLink, 1u) << "the last link of that name wins";
    EXPECT_EQ(bread.WageRate, 0);
    EXPECT_EQ(bread.LabourRate, 0);
    ASSERT_EQ(bread.SecondaryProducts.size(), 2u) << "inputs start at the first SecondaryProduct";
    EXPECT_EQ(bread.SecondaryProducts.at("A").Product, &p1->Data.Products.at("Flour"));
    EXPECT_EQ(bread.SecondaryProducts.at("B").Product, nullptr);
    EXPECT_EQ(bread.SecondaryProducts.at("B").ProductRatio, 0.25);
    EXPECT_EQ(p1->Data.Products.at("Ghost").WageLink, TalvorProduct::NoWageLink);
}

TEST(InputCycles, eachInputClosingACycleIsCutAndReported)
{
    // A's input toB keeps its target; B's inputs back to A and to itself would close loops, so
    // each is nulled and reported with the product the loop would return to.
    CBrennicDoc document;
    RecordingObserver observer;
    auto outcome = document.open(dataPath("cycle.xml"), &observer);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    auto& products = document.findProducer("G1", "P1")->Data.Products;
    EXPECT_EQ(products.at("A").SecondaryProducts.at("toB").Product, &products.at("B"));
    EXPECT_EQ(products.at("B").SecondaryProducts.at("toA").Product, nullptr);
    EXPECT_EQ(products.at("B").SecondaryProducts.at("toSelf").Product, nullptr);
    EXPECT_EQ(observer.unresolved, (std::vector<std::string>{"P1 B toA: input cycle back to A cut",
                                                             "P1 B toSelf: input cycle back to B cut"}));
}

TEST(SpecialNumbers, infinitiesNansAndNegativeZeroAreAcceptedAndKept)
{
    CBrennicDoc document;
    auto outcome = document.open(dataPath("odd-numbers.xml"));
    ASSERT_TRUE(outcome.ok) << outcome.message;
    const TalvorEntity* g1 = document.findGovernment("G1");
    const TalvorEntity* c1 = document.findConsumer("G1", "C1");
    // This document is loaded without an observer. NaN, infinities and negative zero keep their
    // signs, a negative NaN included, and Extra reads as an empty series while Empty is still
    // registered although it holds nothing.
    EXPECT_TRUE(std::isnan(g1->Balance));
    EXPECT_TRUE(std::isinf(g1->MaxCash));
    EXPECT_EQ(g1->Description, "a & b < c \"d\"");
    EXPECT_TRUE(std::signbit(c1->Balance));
    EXPECT_TRUE(std::signbit(document.LoadedMaxCash));
    const Values& flow = c1->Links[0].Flow.LoadedValues;
    ASSERT_EQ(flow.size(), 3u);
    EXPECT_TRUE(std::isinf(flow[0]));
    EXPECT_TRUE(std::isnan(flow[1]) && std::signbit(flow[1]));
    EXPECT_TRUE(flow[2] == 0 && std::signbit(flow[2]));
    EXPECT_TRUE(c1->Data.Series.at("Extra").LoadedValues.empty());
    EXPECT_EQ(c1->Data.Series.count("Empty"), 1u);
}

}  // namespace

namespace {

TEST(ArchipelagoExample, breadBuysFlourWhichBuysGrainThroughThreeProducers)
{
    CBrennicDoc document;
    RecordingObserver observer;
    ASSERT_TRUE(document.open(doctest::examplePath("archipelago.xml"), &observer).ok);
    EXPECT_TRUE(observer.unresolved.empty());
    EXPECT_EQ(document.governments.size(), 2u);
    TalvorEntity* bakery = document.findProducer("Nordia", "Bakery");
    TalvorEntity* mill = document.findProducer("Nordia", "Mill");
    TalvorEntity* farm = document.findProducer("Nordia", "Farm");
    ASSERT_TRUE(bakery && mill && farm);
    const TalvorProduct& bread = bakery->Data.Products.at("Bread");
    const TalvorProduct* flour = bread.SecondaryProducts.at("Flour").Product;
    ASSERT_NE(flour, nullptr);
    // Bread reaches Grain through two levels of inputs, each resolved to a product pointer, and
    // each wage link must index within a producer's own links.
    EXPECT_LT(flour->WageLink, mill->Links.size()) << "the wage link is among the maker's own";
    const TalvorProduct* grain = flour->SecondaryProducts.at("Grain").Product;
    ASSERT_NE(grain, nullptr);
    EXPECT_EQ(grain, &mill->Data.Products.at("Grain"));
    EXPECT_LT(grain->WageLink, farm->Links.size());
}

}  // namespace
