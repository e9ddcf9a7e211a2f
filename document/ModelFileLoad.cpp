#include "ModelFileLoad.h"

#include "FileInput.h"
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

std::string parseFailure(const tinyxml2::XMLDocument& xml)
{
    return "not well-formed XML (line " + std::to_string(xml.ErrorLineNum()) + "): " + xml.ErrorStr();
}

// The parser reads the file into a buffer of its own, so the text is held once.
std::optional<std::string> parseModelFile(const std::string& path, tinyxml2::XMLDocument& xml)
{
    if (!hasXmlExtension(path)) {
        return path + ": not a model file: the extension must be .xml";
    }
    InputFile file;
    if (auto failure = openRegularFile(path, ReaderLimits::MaxFileBytes, file)) {
        return failure;
    }
    errno = 0;
    const tinyxml2::XMLError result = xml.LoadFile(file.get());
    if (result == tinyxml2::XML_ERROR_FILE_READ_ERROR) {
        const int error = errno;
        return path + ": cannot read: " + (error != 0 ? std::strerror(error) : "the file changed while it was read");
    }
    if (result != tinyxml2::XML_SUCCESS) {
        return path + ": " + parseFailure(xml);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> loadModelFile(const std::string& path, TalvorEconomy& economy,
                                         LoadObserver* observer)
{
    {
        // The tree goes before the links are routed and the loaded values copied, so that
        // the memory of the one is there for the others.
        tinyxml2::XMLDocument xml(true, tinyxml2::PRESERVE_WHITESPACE);
        if (auto failure = parseModelFile(path, xml)) {
            return failure;
        }
        readModel(xml.RootElement(), economy);
    }
    resolveModel(economy, observer);
    return std::nullopt;
}
