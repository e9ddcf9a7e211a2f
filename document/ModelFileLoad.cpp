#include "ModelFileLoad.h"

#include "FileInput.h"
#include "ModelFileScan.h"
#include "ModelLoader.h"
#include "ReaderLimits.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <tinyxml2.h>

namespace {

bool hasXmlExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".xml";
}

// The XML library's failures in words; its own text names its codes, not the fault.
std::string parseReason(const tinyxml2::XMLDocument& xml)
{
    using namespace tinyxml2;
    switch (xml.ErrorID()) {
    case XML_ERROR_PARSING_ELEMENT:
        return "an element's tag is broken or not closed";
    case XML_ERROR_PARSING_ATTRIBUTE:
        return "an attribute is broken: it needs a name, \"=\" and a value in quotes";
    case XML_ERROR_PARSING_TEXT:
        return "text outside the elements, or an element's text, is broken";
    case XML_ERROR_PARSING_CDATA:
        return "a CDATA section is not closed with \"]]>\"";
    case XML_ERROR_PARSING_COMMENT:
        return "a comment is not closed with \"-->\"";
    case XML_ERROR_PARSING_DECLARATION:
        return "a declaration is not closed with \"?>\"";
    case XML_ERROR_PARSING_UNKNOWN:
        return "a \"<!\" section is not closed with \">\"";
    case XML_ERROR_EMPTY_DOCUMENT:
        return "the file holds no element";
    case XML_ERROR_MISMATCHED_ELEMENT:
        return "an end tag does not match the element it closes";
    case XML_ERROR_PARSING:
        return "the file is not XML, or has something other than one root element";
    case XML_ELEMENT_DEPTH_EXCEEDED:
        return "elements are nested more than " + std::to_string(TINYXML2_MAX_ELEMENT_DEPTH) + " deep";
    default:
        return std::string("the XML library reports ") + xml.ErrorName();
    }
}

// Deeper than this, a file is parsed whole: an entity parsed on its own sits one level
// higher than in the file, and the library's limit on depth must meet both alike.
constexpr int64_t MaxDepthReadInParts = TINYXML2_MAX_ELEMENT_DEPTH / 2;

// What the tree and the library's copy of the text leave of the load's budget.
int64_t structureBudgetFor(std::size_t bytes, const ModelFileShape& shape)
{
    const auto fileBytes = static_cast<int64_t>(bytes);
    return ReaderLimits::MaxLoadBytesPerFileByte * fileBytes + ReaderLimits::MinLoadBudgetBytes - fileBytes
           - shape.parseBytes;
}

// The whole text parsed, after which our copy of it goes.
std::optional<std::string> parseModelText(std::string& bytes, tinyxml2::XMLDocument& xml)
{
    const tinyxml2::XMLError result = xml.Parse(bytes.data(), bytes.size());
    std::string().swap(bytes);
    if (result != tinyxml2::XML_SUCCESS) {
        const std::string line = xml.ErrorLineNum() > 0 ? " (line " + std::to_string(xml.ErrorLineNum()) + ")" : "";
        return "not well-formed XML" + line + ": " + parseReason(xml);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> loadModelText(std::string bytes, TalvorEconomy& economy, LoadObserver* observer)
{
    // The text is checked for what the parse could not bound first.
    ModelFileShape shape;
    if (auto refusal = scanModelFile(bytes, shape)) {
        return refusal;
    }
    const int64_t structureBudget = structureBudgetFor(bytes.size(), shape);
    // A model's entities read one at a time need a small tree at a time, not the whole
    // file's, which is several times the file.
    const bool read = !shape.rootEntities.empty() && shape.depth <= MaxDepthReadInParts
                && readModelInParts(bytes, shape.rootEntities, economy, structureBudget);
    std::vector<ModelFileSpan>().swap(shape.rootEntities);
    if (read) {
        std::string().swap(bytes);
    } else {
        // The tree goes before the links are routed and the loaded values copied, so that
        // the memory of the one is there for the others.
        tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
        if (auto failure = parseModelText(bytes, xml)) {
            return failure;
        }
        readModel(xml.RootElement(), economy, structureBudget);
    }
    resolveModel(economy, observer);
    return std::nullopt;
}

std::optional<std::string> loadModelFile(const std::string& path, TalvorEconomy& economy,
                                         LoadObserver* observer)
{
    if (!hasXmlExtension(path)) {
        return path + ": not a model file: the extension must be .xml";
    }
    std::string bytes;
    if (auto failure = readFileBytes(path, ReaderLimits::MaxFileBytes, bytes)) {
        return failure;
    }
    if (auto failure = loadModelText(std::move(bytes), economy, observer)) {
        return path + ": " + *failure;
    }
    return std::nullopt;
}
