#include "ModelLoader.h"

#include "LinkResolution.h"
#include "ModelError.h"
#include "ModelReader.h"
#include "ModelSizeCheck.h"
#include "ProductResolution.h"

#include <tinyxml2.h>

namespace {

void registerEntity(TalvorEconomy& economy, const TalvorEntity& entity)
{
    if (entity.Name.empty()) {
        return;
    }
    if (entity.Type == "Consumer") {
        economy.consumers[entity.GovName][entity.Name] = entity;
    } else if (entity.Type == "Producer") {
        economy.producers[entity.GovName][entity.Name] = entity;
    } else if (entity.Type == "Government") {
        economy.governments[entity.Name] = entity;
    }
}

}  // namespace

void loadModel(const tinyxml2::XMLElement* root, TalvorEconomy& economy, LoadObserver* observer)
{
    if (root == nullptr) {
        throw ModelError("the file holds no element");
    }
    if (std::string(root->Name()) != "Settings") {
        throw ModelError(root->GetLineNum(),
                         "the root element is <" + std::string(root->Name()) + ">, not <Settings>");
    }
    readSettings(*root, economy);
    checkModelSize(*root, periodsFor(economy.Timescale, economy.DataYears, economy.PeriodCount));

    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Entity"); element != nullptr;
         element = element->NextSiblingElement("Entity")) {
        TalvorEntity entity;
        readEntity(*element, entity);
        registerEntity(economy, entity);
    }

    resolveLinks(economy, observer);
    resolveProducts(economy, observer);
    economy.captureLoadedState();
}
