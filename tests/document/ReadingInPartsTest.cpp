#include "ModelError.h"
#include "ModelFileLoad.h"
#include "ModelLoader.h"

#include <gtest/gtest.h>
#include <string>
#include <tinyxml2.h>
#include <vector>

namespace {

// The outcome of a load through Open's path, which reads a model's entities one at a time
// where it can.
std::string loaded(const std::string& text)
{
    TalvorEconomy economy;
    try {
        if (auto refusal = loadModelText(text, economy, nullptr)) {
            return *refusal;
        }
    } catch (const ModelError& error) {
        return error.what();
    }
    return "loaded " + std::to_string(economy.consumers["G"].size()) + " consumers";
}

// The same text parsed whole and read from its tree.
std::string readWhole(const std::string& text)
{
    tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
    if (xml.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        return "not well-formed XML (line " + std::to_string(xml.ErrorLineNum()) + ")";
    }
    TalvorEconomy economy;
    try {
        readModel(xml.RootElement(), economy);
    } catch (const ModelError& error) {
        return error.what();
    }
    return "loaded " + std::to_string(economy.consumers["G"].size()) + " consumers";
}

const std::string longName(5000, 'n');

std::string consumer(const std::string& name, const std::string& inside = "")
{
    return "  <Entity Name=\"" + name + "\" GovName=\"G\"\n          Type=\"Consumer\">" + inside + "</Entity>\n";
}

// Each refusal names the file's line, and the one a file gets is the one a read of its
// whole tree gives: a fault of the XML anywhere before a size limit anywhere, and that
// before any other fault of an entity, the first of each in the file's order.
TEST(ReadingInParts, refusesWithTheFilesLinesInTheWholeReadsOrder)
{
    const std::string head = "<Settings DataYears=\"2\">\n<!-- two\nlines -->\n" + consumer("C1");
    const std::string longNamed = consumer(longName);                                   // lines 6-7
    const std::string counted = consumer("C3", "\n<Data Name=\"X\" Count=\"-1\">1</Data>"); // lines 8-10, the Data on 10
    const std::string broken = consumer("C4", "<Link>");                                // lines 11-12
    const std::string end = "</Settings>\n";
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {head + end, "loaded 1 consumers"},
        {head + longNamed + end, "line 6: <Entity> \"Name\" is 5000 bytes long; a name may have at most 4096"},
        {head + longNamed + counted + end, "line 10: Data \"Count\" -1 is outside 0..1000000"},
        {head + longNamed + counted + broken + end,
         "not well-formed XML (line 12): an end tag does not match the element it closes"},
        {"<Setting>\n" + counted + broken + "</Setting>", "not well-formed XML (line 6): an end tag does not match the element it closes"},
        {"<Setting>\n" + longNamed + "</Setting>", "line 1: the root element is <Setting>, not <Settings>"},
        {"<Settings DataYears=\"-3\">\n" + longNamed + end, "line 1: \"DataYears\" -3 is outside 0..100000"},
        // Markup the library splits otherwise than a glance at the tags: a comment whose
        // end seems to overlap its start runs on to the next "-->", here past <Settings>;
        // an end tag may carry attributes, and markup within their values.
        {"<!--->\n" + head + end, "line 5: the root element is <Entity>, not <Settings>"},
        {"<Settings DataYears=\"2\">\n" + consumer("C1", "<a></a b=\"><x>\">") + consumer(longName) + end,
         "line 4: <Entity> \"Name\" is 5000 bytes long"},
        // The library stops at an end tag outside every element: nothing after it counts.
        {"<Settings DataYears=\"2\"/>\n</a>\n</b>\n" + consumer("C1") + end, "loaded 0 consumers"},
    };
    // Past the first batches of parts, which parse ahead on another thread: batches of
    // many small parts, and of few large ones.
    std::string many;  // lines 1 to 600 of it
    for (int k = 0; k < 300; ++k) many += consumer("M" + std::to_string(k));
    std::string values;
    for (int k = 0; k < 750000; ++k) values += "0,";
    std::string large;  // three parts of 1.5 MB, lines 1 to 6 of it
    for (int k = 0; k < 3; ++k)
        large += consumer("L" + std::to_string(k), "<Data Name=\"X\" Count=\"750000\">" + values + "</Data>");
    const Case later[] = {
        {head + many + end, "loaded 301 consumers"},
        {head + many + longNamed + end, "line 606: <Entity> \"Name\" is 5000 bytes long"},
        {head + longNamed + many + broken + end,
         "not well-formed XML (line 609): an end tag does not match the element it closes"},
        {head + many + broken + many + end,
         "not well-formed XML (line 607): an end tag does not match the element it closes"},
        {head + large + end, "loaded 4 consumers"},
        {head + large + broken + end, "not well-formed XML (line 13): an end tag does not match the element it closes"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(later), std::end(later));
    for (const Case& c : all) {
        SCOPED_TRACE(c.text.substr(0, 200));
        const std::string outcome = loaded(c.text);
        EXPECT_EQ(outcome.substr(0, c.expected.size()), c.expected) << outcome;
        EXPECT_EQ(outcome.substr(0, outcome.find("):")), readWhole(c.text).substr(0, outcome.find("):")));
    }
}

// Entries are placed beside the last one of their registry where the names allow; a
// name met again must still replace its entry whole, whichever entry was placed last.
TEST(ReadingInParts, aLaterEntityOfANameReplacesTheEarlierWhole)
{
    std::string text = "<Settings DataYears=\"2\">\n";
    int balance = 0;
    for (const char* name : {"b", "a", "c", "a", "a", "d", "b", "e"}) {
        ++balance;
        text += "<Entity Name=\"" + std::string(name) + "\" GovName=\"G\" Type=\"Consumer\" Balance=\""
                + std::to_string(balance) + "\"" + (balance == 1 ? "><Link Name=\"L\"/></Entity>\n" : "/>\n");
    }
    text += "</Settings>\n";
    TalvorEconomy economy;
    ASSERT_FALSE(loadModelText(text, economy, nullptr));
    std::string found;
    for (const auto& [name, entity] : economy.consumers["G"]) {
        found += name + "=" + std::to_string(static_cast<int>(entity.Balance)) + "," + std::to_string(entity.Links.size()) + " ";
    }
    EXPECT_EQ(found, "a=5,0 b=7,0 c=3,0 d=6,0 e=8,0 ");
}

}  // namespace
