#include "ModelFileScan.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

ModelFileShape shapeOf(std::string_view bytes, std::optional<std::string>& refusal)
{
    ModelFileShape shape;
    refusal = scanModelFile(bytes, shape);
    return shape;
}

// The scan walks values, text and markup in stretches; what it counts and where it places
// a refusal must not depend on where a stretch ends.
TEST(ModelFileScan, countsAcrossValuesTextAndMarkup)
{
    std::optional<std::string> refusal;
    const ModelFileShape shape = shapeOf("<?xml version=\"1.0\"?>\n<!-- a > b = c -->\n<Settings A=\"x>y=z\" B='q\"'>\n"
                                         "  <Data N=\"1\">1 2\n3</Data><![CDATA[<x a=\"1\">]]>\n<Link/>\n</Settings>",
                                         refusal);
    EXPECT_FALSE(refusal);
    EXPECT_EQ(shape.elements, 3);
    EXPECT_EQ(shape.attributes, 3);
    EXPECT_EQ(shape.others, 2);

    // The line of a NUL counts the line ends before it, inside quotes and text alike.
    using namespace std::string_literals;
    for (auto [bytes, line] : {std::pair{"<a b=\"1\n2\n\0\"/>"s, 3}, {"<a>\n\n x\0</a>"s, 3}, {"<a\n\0/>"s, 2},
                               {"<a/>\n<!-- \n\0 -->"s, 3}, {"x\0<a/>"s, 1}}) {
        shapeOf(bytes, refusal);
        ASSERT_TRUE(refusal) << bytes.size();
        EXPECT_EQ(*refusal, "line " + std::to_string(line) + ": the file holds a NUL byte, which a model file cannot hold");
    }

    // "=" inside a value is no attribute; the 65th outside one is refused on the tag's line.
    std::string many = "\n<e";
    for (int k = 0; k < 64; ++k) many += " a" + std::to_string(k) + "=\"==\"";
    shapeOf(many + "/>", refusal);
    EXPECT_FALSE(refusal);
    shapeOf(many + " z=\"\n\"/>", refusal);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind("line 2: an element has more than 64 attributes", 0), 0u) << *refusal;

    // A file that ends inside a tag, a value or a comment is for the parser to refuse.
    for (std::string_view cut : {"<a b=\"1", "<a b", "<!-- x", "<", "<a/>\n<"}) {
        shapeOf(cut, refusal);
        EXPECT_FALSE(refusal) << cut;
    }
}

// The root's Entity children are where an entity-at-a-time read cuts the file: only
// those, whole, and with their lines.
TEST(ModelFileScan, findsTheRootsEntitiesAndOnlyThem)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<!-- <Entity> -->\n<Settings>\n"
                             "  <Entity Name=\"a\"\n   Type=\"x/\"><Entity/><Link/></Entity>\n"
                             "  <Entity/><Entity\n/><EntityX/><Other><Entity/></Other><![CDATA[<Entity/>]]>\n"
                             "  <Entity><x>\n</x></Entity>\n"
                             "</Settings>\n<Entity/>";
    ModelFileShape shape;
    ASSERT_FALSE(scanModelFile(text, shape));
    std::vector<std::string> found;
    for (const ModelFileSpan& span : shape.rootEntities) {
        found.push_back(std::to_string(span.line) + "+" + std::to_string(span.lineEnds) + " "
                        + text.substr(span.offset, span.size));
    }
    EXPECT_EQ(found, (std::vector<std::string>{"4+1 <Entity Name=\"a\"\n   Type=\"x/\"><Entity/><Link/></Entity>",
                                               "6+0 <Entity/>", "6+1 <Entity\n/>", "8+1 <Entity><x>\n</x></Entity>"}));
    EXPECT_EQ(shape.depth, 3);
}

}  // namespace
