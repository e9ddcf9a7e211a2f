/*
 * Finds an economy's entities by name through hash tables built once from its registries:
 * governments by their name, and producers and consumers by their government's name and their own.
 * A producer and a consumer of the same pair share one Members entry, so one look-up finds both. A
 * Key carries its hash, so a name hashed once serves both a government and a member look-up. Found
 * entities are pointers into the economy's registries.
 */
#include "EntityIndex.h"

#include <functional>

namespace {

std::size_t hashOf(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

}  // namespace

// The name's hash, made once here, is reused by memberKey, so entity() hashes the name only once
// for all its look-ups.
EntityIndex::Key EntityIndex::governmentKey(std::string_view name)
{
    return {hashOf(name), {}, name};
}

EntityIndex::Key EntityIndex::memberKey(std::string_view govName, const Key& governmentKey)
{
    const std::size_t h = hashOf(govName);
    // Mixes the two hashes unevenly, so a government and entity name given the other way round
    // usually hash differently.
    return {h ^ (governmentKey.hash + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)), govName, governmentKey.name};
}

EntityIndex::EntityIndex(TalvorEconomy& economy)
{
    governments_.reserve(economy.governments.size());
    for (auto& [name, government] : economy.governments) {
        governments_.emplace(governmentKey(name), &government);
    }
    // An upper bound: a producer and consumer of one pair fill a single entry.
    std::size_t count = 0;
    for (const GroupedEntityRegistry* registry : {&economy.producers, &economy.consumers}) {
        for (const auto& [govName, entities] : *registry) {
            count += entities.size();
        }
    }
    members_.reserve(count);
    for (auto& [govName, entities] : economy.producers) {
        for (auto& [name, entity] : entities) {
            // operator[] makes the entry on first use; the consumer loop below fills the same
            // entry for a same-named pair.
            members_[memberKey(govName, governmentKey(name))].producer = &entity;
        }
    }
    for (auto& [govName, entities] : economy.consumers) {
        for (auto& [name, entity] : entities) {
            members_[memberKey(govName, governmentKey(name))].consumer = &entity;
        }
    }
}

const EntityIndex::Members* EntityIndex::members(std::string_view govName, const Key& nameKey) const
{
    auto found = members_.find(memberKey(govName, nameKey));
    return found == members_.end() ? nullptr : &found->second;
}

TalvorEntity* EntityIndex::government(const Key& nameKey) const
{
    auto found = governments_.find(nameKey);
    return found == governments_.end() ? nullptr : found->second;
}

TalvorEntity* EntityIndex::government(std::string_view name) const
{
    return government(governmentKey(name));
}

TalvorEntity* EntityIndex::producer(std::string_view govName, std::string_view name) const
{
    // Null both when the pair is unknown and when only a consumer has it.
    const Members* found = members(govName, governmentKey(name));
    return found != nullptr ? found->producer : nullptr;
}

TalvorEntity* EntityIndex::consumer(std::string_view govName, std::string_view name) const
{
    const Members* found = members(govName, governmentKey(name));
    return found != nullptr ? found->consumer : nullptr;
}

TalvorEntity* EntityIndex::entity(std::string_view govName, std::string_view name) const
{
    const Key nameKey = governmentKey(name);
    const Members* found = nullptr;  // one look-up serves the producer and the consumer
    return linkTarget([&] { return government(nameKey); },
                      [&] {
                          // `found` is set only here, so the consumer lambda finds nothing unless
                          // this one has run first.
                          found = members(govName, nameKey);
                          return found != nullptr ? found->producer : nullptr;
                      },
                      [&] { return found != nullptr ? found->consumer : nullptr; });
}
