/*
 * Reads count attributes bounded by ReaderLimits::MaxValueCount, and shows attribute text in
 * messages as the file wrote it.
 */
#include "ValueCount.h"

#include "ModelError.h"
#include "NumberParse.h"
#include "ReaderLimits.h"

#include <string_view>
#include <tinyxml2.h>

int64_t readValueCount(const tinyxml2::XMLElement& element, const char* attribute)
{
    int64_t count = 0;
    if (!scanInteger(element.Attribute(attribute), count)) {
        return 0;
    }
    // A count of -1 throws, and so does MaxValueCount + 1; the message quotes the attribute's own
    // text.
    if (count < 0 || count > ReaderLimits::MaxValueCount) {
        throw ModelError(element.GetLineNum(),
                         std::string(element.Name()) + " \"" + attribute + "\" " + asWritten(element.Attribute(attribute))
                             + " is outside 0.." + std::to_string(ReaderLimits::MaxValueCount));
    }
    return count;
}

std::string asWritten(const char* text)
{
    constexpr std::size_t MaxShown = 40;
    // A null attribute shows as empty and leading blanks are dropped: a 50-character value shows
    // its first 40 characters followed by "...".
    std::string_view shown = text != nullptr ? text : "";
    while (!shown.empty() && (shown.front() == ' ' || shown.front() == '\t' || shown.front() == '\n' || shown.front() == '\r')) {
        shown.remove_prefix(1);
    }
    if (shown.size() > MaxShown) {
        return std::string(shown.substr(0, MaxShown)) + "...";
    }
    return std::string(shown);
}
