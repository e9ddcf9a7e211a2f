#include "ModelLoader.h"

#include "EntityIndex.h"
#include "LinkResolution.h"
#include "ModelError.h"
#include "ModelReader.h"
#include "ModelSizeCheck.h"
#include "ProductResolution.h"
#include "ReportCap.h"

#include <cstring>
#include <tinyxml2.h>

namespace {

// Where an entity element is read to: its registry entry, made anew so that a later
// entity of a name replaces an earlier one whole; nullptr for an entity the registries
// drop (no name, or a type that is none of the three).
TalvorEntity* entryFor(TalvorEconomy& economy, const char* name, const char* type, const char* govName)
{
    if (name == nullptr || *name == '\0' || type == nullptr) {
        return nullptr;
    }
    auto group = [&](GroupedEntityRegistry& registry) -> EntityRegistry& {
        return registry[govName != nullptr ? govName : ""];
    };
    EntityRegistry* registry = nullptr;
    if (std::strcmp(type, "Consumer") == 0) {
        registry = &group(economy.consumers);
    } else if (std::strcmp(type, "Producer") == 0) {
        registry = &group(economy.producers);
    } else if (std::strcmp(type, "Government") == 0) {
        registry = &economy.governments;
    } else {
        return nullptr;
    }
    auto [entry, fresh] = registry->try_emplace(name);
    if (!fresh) {
        std::string key = entry->first;
        entry = registry->try_emplace(registry->erase(entry), std::move(key));
    }
    return &entry->second;
}

}  // namespace

void readModel(const tinyxml2::XMLElement* root, TalvorEconomy& economy, int64_t structureBudget)
{
    if (root == nullptr) {
        throw ModelError("the file holds no element");
    }
    if (std::string(root->Name()) != "Settings") {
        throw ModelError(root->GetLineNum(),
                         "the root element is <" + std::string(root->Name()) + ">, not <Settings>");
    }
    readSettings(*root, economy);
    checkModelSize(*root, periodsFor(economy.Timescale, economy.DataYears, economy.PeriodCount), structureBudget);

    const EntityEntryChooser chooser = [&](const char* name, const char* type, const char* govName) {
        return entryFor(economy, name, type, govName);
    };
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Entity"); element != nullptr;
         element = element->NextSiblingElement("Entity")) {
        readEntity(*element, chooser);
    }
}

void resolveModel(TalvorEconomy& economy, LoadObserver* observer)
{
    ReportCap reports(observer);
    const EntityIndex index(economy);
    resolveLinks(economy, index, &reports);
    try {
        resolveProducts(economy, index, &reports);
    } catch (...) {
        reports.finish();
        throw;
    }
    reports.finish();
    economy.captureLoadedState();
}

void loadModel(const tinyxml2::XMLElement* root, TalvorEconomy& economy, LoadObserver* observer)
{
    readModel(root, economy);
    resolveModel(economy, observer);
}
