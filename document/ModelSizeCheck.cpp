#include "ModelSizeCheck.h"

#include "ModelError.h"
#include "ReaderLimits.h"
#include "SeriesNames.h"
#include "ValueCount.h"

#include <algorithm>
#include <cstring>
#include <tinyxml2.h>

namespace {

using tinyxml2::XMLElement;

int64_t tableSize(const char* type)
{
    if (type == nullptr) {
        return 0;
    }
    if (std::strcmp(type, "Consumer") == 0) {
        return static_cast<int64_t>(consumerSeriesNames.size());
    }
    if (std::strcmp(type, "Producer") == 0) {
        return static_cast<int64_t>(producerSeriesNames.size());
    }
    if (std::strcmp(type, "Government") == 0) {
        return static_cast<int64_t>(governmentSeriesNames.size());
    }
    return 0;
}

// Every term is at most MaxValueCount or the period count, both far below the point
// where the sum could overflow before the limit stops it.
int64_t entityValues(const XMLElement& entity, int64_t periods)
{
    int64_t total = tableSize(entity.Attribute("Type")) * periods;
    for (const XMLElement* data = entity.FirstChildElement("Data"); data != nullptr;
         data = data->NextSiblingElement("Data")) {
        total += std::max(periods, readValueCount(*data, "Count"));
    }
    for (const XMLElement* link = entity.FirstChildElement("Link"); link != nullptr;
         link = link->NextSiblingElement("Link")) {
        total += std::max(periods, readValueCount(*link, "DataCount"));
    }
    return total;
}

}  // namespace

int64_t periodsFor(int32_t kind, double years, int64_t current)
{
    static constexpr int64_t perYear[] = {1, 12, 52, 365};
    if (kind < 0 || kind > 3) {
        return current;
    }
    return static_cast<int64_t>(years * static_cast<double>(perYear[kind]));
}

void checkModelSize(const XMLElement& settings, int64_t periodCount)
{
    int64_t periods = std::max<int64_t>(periodCount, 1);
    int64_t total = 0;
    for (const XMLElement* entity = settings.FirstChildElement("Entity"); entity != nullptr;
         entity = entity->NextSiblingElement("Entity")) {
        total += entityValues(*entity, periods);
        if (total > ReaderLimits::MaxTotalValues) {
            throw ModelError(entity->GetLineNum(),
                             "the model needs more than " + std::to_string(ReaderLimits::MaxTotalValues)
                                 + " values (series times " + std::to_string(periods)
                                 + " periods); use fewer years, entities or data values");
        }
    }
}
