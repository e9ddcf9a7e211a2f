#include "ModelLoader.h"

#include "Aside.h"
#include "EntityIndex.h"
#include "LinkResolution.h"
#include "ModelError.h"
#include "ModelReader.h"
#include "ModelSizeCheck.h"
#include "ProductResolution.h"
#include "ReportCap.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>
#include <tinyxml2.h>

namespace {

// Entities' parts parsed at a time on the other thread: enough that starting it is
// small beside the parsing, few and short enough that the trees of two batches stay small
// beside the whole file's.
constexpr std::size_t PartsPerBatch = 128;
constexpr std::size_t BatchBytes = std::size_t{4} << 20;

// Where each registry's last entry went. A file that lists a registry's entities in name
// order, as a saved file does, has each next entry placed beside the last one rather than
// found by a walk down the map, most of whose nodes are out of the cache at 100,000
// entities.
using PlaceHints = std::unordered_map<const EntityRegistry*, EntityRegistry::iterator>;

// Where an entity element is read to: its registry entry, made anew so that a later
// entity of a name replaces an earlier one whole; nullptr for an entity the registries
// drop (no name, or a type that is none of the three).
TalvorEntity* entryFor(TalvorEconomy& economy, PlaceHints& hints, const char* name, const char* type,
                       const char* govName)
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
    auto [last, first] = hints.try_emplace(registry);
    const std::size_t count = registry->size();
    auto entry = registry->try_emplace(first ? registry->end() : std::next(last->second), name);
    if (registry->size() == count) {
        std::string key = entry->first;
        entry = registry->try_emplace(registry->erase(entry), std::move(key));
    }
    last->second = entry;
    return &entry->second;
}

// The reading of a parsed model's root and its entities, in the file's order. The file is
// refused for the first entity that takes it past a size budget, else for the first fault
// met while reading: each entity is checked before it is read, and once one is refused
// the rest are only checked. Memory then stays within the budget, and the refusal is the
// same whether the file's tree is read whole or an entity at a time.
class ModelReading {
public:
    ModelReading(TalvorEconomy& economy, int64_t structureBudget)
        : economy_(economy), structureBudget_(structureBudget),
          chooser_([&economy, this](const char* name, const char* type, const char* govName) {
              return entryFor(economy, hints_, name, type, govName);
          })
    {
    }

    ModelReading(const ModelReading&) = delete;
    ModelReading& operator=(const ModelReading&) = delete;

    // The root element: Settings, whose settings are read. Throws ModelError.
    void begin(const tinyxml2::XMLElement* root)
    {
        if (root == nullptr) {
            throw ModelError("the file holds no element");
        }
        if (std::string(root->Name()) != "Settings") {
            throw ModelError(root->GetLineNum(),
                             "the root element is <" + std::string(root->Name()) + ">, not <Settings>");
        }
        readSettings(*root, economy_);
        tally_.emplace(periodsFor(economy_.Timescale, economy_.DataYears, economy_.PeriodCount), structureBudget_);
    }

    // One of the root's Entity children, parsed with `firstLine` as its line 1.
    void entity(const tinyxml2::XMLElement& element, int firstLine)
    {
        if (sizeRefusal_) {
            return;
        }
        try {
            tally_->add(element);
        } catch (const ModelError& error) {
            sizeRefusal_ = error.inFileFrom(firstLine);
            return;
        }
        if (readRefusal_) {
            return;
        }
        try {
            readEntity(element, chooser_);
        } catch (const ModelError& error) {
            readRefusal_ = error.inFileFrom(firstLine);
        }
    }

    void finish() const
    {
        if (sizeRefusal_) {
            throw *sizeRefusal_;
        }
        if (readRefusal_) {
            throw *readRefusal_;
        }
    }

private:
    TalvorEconomy& economy_;
    int64_t structureBudget_;
    PlaceHints hints_;
    EntityEntryChooser chooser_;
    std::optional<ModelSizeTally> tally_;
    std::optional<ModelError> sizeRefusal_;
    std::optional<ModelError> readRefusal_;
};

}  // namespace

void readModel(const tinyxml2::XMLElement* root, TalvorEconomy& economy, int64_t structureBudget)
{
    ModelReading reading(economy, structureBudget);
    reading.begin(root);
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("Entity"); element != nullptr;
         element = element->NextSiblingElement("Entity")) {
        reading.entity(*element, 1);
    }
    reading.finish();
}

bool readModelInParts(std::string_view text, const std::vector<ModelFileSpan>& entities, TalvorEconomy& economy,
                      int64_t structureBudget)
{
    const double profit = economy.Profit;
    const double dataYears = economy.DataYears;
    const double maxCash = economy.MaxCash;
    auto giveUp = [&] {
        economy.Profit = profit;
        economy.DataYears = dataYears;
        economy.MaxCash = maxCash;
        economy.clearRegistries();
        return false;
    };

    // The rest of the file: each entity's bytes replaced by the line ends among them, so
    // that every line keeps its number.
    std::string rest;
    std::size_t from = 0;
    for (const ModelFileSpan& span : entities) {
        rest.append(text, from, span.offset - from);
        rest.append(static_cast<std::size_t>(span.lineEnds), '\n');
        from = span.offset + span.size;
    }
    rest.append(text, from);
    tinyxml2::XMLDocument restXml(true, tinyxml2::PRESERVE_WHITESPACE);
    if (restXml.Parse(rest.data(), rest.size()) != tinyxml2::XML_SUCCESS) {
        return giveUp();
    }
    std::string().swap(rest);
    const tinyxml2::XMLElement* root = restXml.RootElement();
    if (root != nullptr && root->FirstChildElement("Entity") != nullptr) {
        return giveUp();
    }

    // A refusal waits until every part has parsed: a part that does not parse makes the
    // whole parse's refusal the one that counts.
    ModelReading reading(economy, structureBudget);
    std::optional<ModelError> refusal;
    try {
        reading.begin(root);
    } catch (const ModelError& error) {
        refusal = error;
    }
    // The parts parse a batch ahead, on another thread, of the batch read into the
    // registries, which is read in file order; two sets of documents take turns.
    // Batch b is parts batchStart[b] to batchStart[b + 1] - 1; a part longer than a batch's
    // bytes is a batch of its own.
    std::vector<std::size_t> batchStart{0};
    for (std::size_t k = 0, bytes = 0; k < entities.size(); ++k) {
        const bool full = k - batchStart.back() == PartsPerBatch || bytes + entities[k].size > BatchBytes;
        if (k > batchStart.back() && full) {
            batchStart.push_back(k);
            bytes = 0;
        }
        bytes += entities[k].size;
    }
    batchStart.push_back(entities.size());
    const std::size_t batches = batchStart.size() - 1;
    std::vector<std::unique_ptr<tinyxml2::XMLDocument>> sets[2];
    auto parseBatch = [&](std::size_t b) {
        std::vector<std::unique_ptr<tinyxml2::XMLDocument>>& set = sets[b % 2];
        const std::size_t first = batchStart[b];
        const std::size_t count = batchStart[b + 1] - first;
        while (set.size() < count) set.push_back(std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE));
        for (std::size_t k = 0; k < count; ++k) {
            const ModelFileSpan& span = entities[first + k];
            set[k]->Parse(text.data() + span.offset, span.size);
        }
    };
    std::future<void> ahead;  // after the sets: on the way out it waits before they go
    parseBatch(0);
    for (std::size_t b = 0; b < batches; ++b) {
        if (ahead.valid()) ahead.get();
        if (b + 1 < batches) ahead = aside([&parseBatch, b] { parseBatch(b + 1); });
        const std::size_t first = batchStart[b];
        const std::size_t count = batchStart[b + 1] - first;
        for (std::size_t k = 0; k < count; ++k) {
            const tinyxml2::XMLDocument& part = *sets[b % 2][k];
            if (part.ErrorID() != tinyxml2::XML_SUCCESS) {
                return giveUp();
            }
            const tinyxml2::XMLNode* only = part.FirstChild();
            if (only == nullptr || only != part.LastChild() || only->ToElement() == nullptr) {
                return giveUp();
            }
            if (!refusal) {
                reading.entity(*only->ToElement(), static_cast<int>(entities[first + k].line));
            }
        }
    }
    if (refusal) {
        throw *refusal;
    }
    reading.finish();
    return true;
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
