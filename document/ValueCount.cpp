#include "ValueCount.h"

#include "ModelError.h"
#include "NumberParse.h"
#include "ReaderLimits.h"

#include <tinyxml2.h>

int64_t readValueCount(const tinyxml2::XMLElement& element, const char* attribute)
{
    int64_t count = 0;
    if (!scanInteger(element.Attribute(attribute), count)) {
        return 0;
    }
    if (count < 0 || count > ReaderLimits::MaxValueCount) {
        throw ModelError(element.GetLineNum(),
                         std::string(element.Name()) + " \"" + attribute + "\" " + std::to_string(count)
                             + " is outside 0.." + std::to_string(ReaderLimits::MaxValueCount));
    }
    return count;
}
