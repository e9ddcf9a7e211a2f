// Hostile model files that once got past the reader's limits, each refused now or run to
// the end. Inputs are generated here rather than kept as data files, since the model-file
// walks over the data folders would otherwise run them too.

#include "CBrennicDoc.h"
#include "DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string writeModel(const std::string& name, const std::string& text)
{
    const std::string path = doctest::scratchDirectory("fuzz") + "/" + name + ".xml";
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A product whose inputs double at each of `depth` levels, so that one purchase sets off
// 2^(depth+1) - 1 purchases, bought over `links` product links for `years` periods.
std::string fanOutModel(int depth, int links, int years)
{
    std::string products;
    for (int k = 0; k <= depth; ++k) {
        products += "<Product Name=\"P" + std::to_string(k)
                    + "\" Government=\"G\" Producer=\"M\" UnitPrice=\"1\" WageRate=\"1\" LabourRate=\"0.1\">";
        if (k < depth) {
            for (int j = 0; j < 2; ++j)
                products += "<SecondaryProduct Name=\"s" + std::to_string(j) + "\" ProductName=\"P"
                            + std::to_string(k + 1) + "\" ProductRatio=\"0.5\"/>";
        }
        products += "</Product>";
    }
    std::string purchases;
    for (int j = 0; j < links; ++j)
        purchases += "<Link Name=\"B" + std::to_string(j)
                     + "\" Type=\"Products\" LinkTo=\"M\" LinkToGov=\"G\" ProductName=\"P0\"/>";
    return "<Settings DataYears=\"" + std::to_string(years) + "\">"
           "<Entity Name=\"G\" Type=\"Government\" Balance=\"10\"/>"
           "<Entity Name=\"M\" GovName=\"G\" Type=\"Producer\" Balance=\"10\">" + products + "</Entity>"
           "<Entity Name=\"C\" GovName=\"G\" Type=\"Consumer\" Balance=\"1000\" Count=\"1\">" + purchases
           + "</Entity></Settings>";
}

TEST(FuzzRegression, aModestInputFanOutRunsToTheEnd)
{
    CBrennicDoc document;
    EXPECT_TRUE(document.open(writeModel("fan-out-small", fanOutModel(4, 2, 20))).ok);
}

// An 18 KB file within the limits on values and on purchases per purchase: 190 links times
// 50000 periods times 65535 purchases per purchase would keep Open busy for hours.
TEST(FuzzRegression, openRefusesAModelWhosePurchasesWouldStallTheRun)
{
    CBrennicDoc document;
    const CBrennicDoc::OpenOutcome outcome = document.open(writeModel("fan-out-stall", fanOutModel(15, 190, 50000)));
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("purchases"), std::string::npos) << outcome.message;
}

}  // namespace
