#include "ModelSizeCheck.h"

#include "ModelError.h"
#include "ReaderLimits.h"
#include "SeriesNames.h"
#include "ValueCount.h"

#include <algorithm>
#include <cstring>
#include <tinyxml2.h>
#include <unistd.h>

namespace {

using tinyxml2::XMLElement;

// Bytes each part of a model takes, rounded up from the objects' sizes with their map
// nodes and routes; names longer than a short string's room add their length.
constexpr int64_t EntityBytes = 1536;
constexpr int64_t LinkBytes = 512;  // its flow series within
constexpr int64_t RouteBytes = 192;  // made when links are resolved, after the reading
constexpr int64_t SeriesBytes = 256;
constexpr int64_t ProductBytes = 384;
constexpr int64_t InputBytes = 256;
// A run keeps each period's value and its scaled copy; loaded values are kept once more.
constexpr int64_t RunValueBytes = 16;
constexpr int64_t LoadedValueBytes = 8;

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
    int64_t structure = 0;
    int64_t values = 0;
};

// Every term is bounded by the file's size, MaxValueCount or the period count, far below
// the point where the sums could overflow before the budget stops them.
Demand entityDemand(const XMLElement& entity, int64_t periods)
{
    Demand demand;
    const int64_t table = tableSize(entity.Attribute("Type"));
    demand.structure = EntityBytes;
    // The kind's own series are made by the run's set-up.
    demand.values = table * (SeriesBytes + periods * RunValueBytes);
    for (const XMLElement* child = entity.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (std::strcmp(name, "Data") == 0 || std::strcmp(name, "Link") == 0) {
            const bool data = name[0] == 'D';
            const int64_t count = readValueCount(*child, data ? "Count" : "DataCount");
            demand.structure += (data ? SeriesBytes : LinkBytes) + count * LoadedValueBytes;
            demand.values += std::max(periods, count) * RunValueBytes + (data ? 0 : RouteBytes);
        } else if (std::strcmp(name, "Product") == 0) {
            demand.structure += ProductBytes;
            for (const XMLElement* input = child->FirstChildElement(); input != nullptr;
                 input = input->NextSiblingElement()) {
                demand.structure += InputBytes;
            }
        }
    }
    return demand;
}

std::string megabytes(int64_t bytes)
{
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

}  // namespace

int64_t modelMemoryBudget()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        return ReaderLimits::MaxModelBytes;
    }
    return std::min<int64_t>(ReaderLimits::MaxModelBytes, static_cast<int64_t>(pages) * pageSize / 2);
}

int64_t periodsFor(int32_t kind, double years, int64_t current)
{
    static constexpr int64_t perYear[] = {1, 12, 52, 365};
    if (kind < 0 || kind > 3) {
        return current;
    }
    return static_cast<int64_t>(years * static_cast<double>(perYear[kind]));
}

ModelSizeTally::ModelSizeTally(int64_t periodCount, int64_t structureBudget)
    : periods_(std::max<int64_t>(periodCount, 1)), structureBudget_(structureBudget), budget_(modelMemoryBudget())
{
}

void ModelSizeTally::add(const XMLElement& entity)
{
    const Demand demand = entityDemand(entity, periods_);
    structure_ += demand.structure;
    values_ += demand.values;
    if (structure_ > structureBudget_) {
        throw ModelError(entity.GetLineNum(),
                         "the entities, links and products up to here need more than " + megabytes(structureBudget_)
                             + ", more than a model file of this size can need; the file is not a model");
    }
    if (structure_ + values_ > budget_) {
        throw ModelError(entity.GetLineNum(),
                         "the model up to here needs more than " + megabytes(budget_)
                             + " of memory, the most a model may take, for its series over "
                             + std::to_string(periods_) + " periods; use fewer years, entities or data values");
    }
}
