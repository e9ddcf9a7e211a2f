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

struct Demand {
    int64_t series = 0;
    int64_t values = 0;
};

// Every term is at most MaxValueCount or the period count, both far below the point
// where the sums could overflow before the limits stop them.
Demand entityDemand(const XMLElement& entity, int64_t periods)
{
    Demand demand;
    demand.series = tableSize(entity.Attribute("Type"));
    demand.values = demand.series * periods;
    for (const char* kind : {"Data", "Link"}) {
        const char* countName = std::strcmp(kind, "Data") == 0 ? "Count" : "DataCount";
        for (const XMLElement* child = entity.FirstChildElement(kind); child != nullptr;
             child = child->NextSiblingElement(kind)) {
            ++demand.series;
            demand.values += std::max(periods, readValueCount(*child, countName));
        }
    }
    return demand;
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
    Demand total;
    for (const XMLElement* entity = settings.FirstChildElement("Entity"); entity != nullptr;
         entity = entity->NextSiblingElement("Entity")) {
        Demand demand = entityDemand(*entity, periods);
        total.series += demand.series;
        total.values += demand.values;
        if (total.values > ReaderLimits::MaxTotalValues) {
            throw ModelError(entity->GetLineNum(),
                             "the model needs more than " + std::to_string(ReaderLimits::MaxTotalValues)
                                 + " values (series times " + std::to_string(periods)
                                 + " periods); use fewer years, entities or data values");
        }
        if (total.series > ReaderLimits::MaxSeries) {
            throw ModelError(entity->GetLineNum(), "the model needs more than "
                                                       + std::to_string(ReaderLimits::MaxSeries)
                                                       + " series and link flows");
        }
    }
}
