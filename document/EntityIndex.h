#pragma once

#include "TalvorEconomy.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>

// The registries' entities by name, built once the reading is done, so that resolving a
// model's references costs a hash look-up or two rather than walks down nested maps of
// strings. Names match byte for byte, as the registries' keys do. Holds pointers into the
// registries and views of their keys: valid until the registries change.
class EntityIndex {
public:
    explicit EntityIndex(TalvorEconomy& economy);

    TalvorEntity* government(std::string_view name) const;
    TalvorEntity* producer(std::string_view govName, std::string_view name) const;
    TalvorEntity* consumer(std::string_view govName, std::string_view name) const;
    // What a link names, in linkTarget's order, as TalvorEconomy::findEntity finds it.
    TalvorEntity* entity(std::string_view govName, std::string_view name) const;

private:
    // The hash travels with the key, so that neither a look-up nor a rehash reads the
    // names of the entries it passes: at 100,000 entities those are cache misses each.
    struct Key {
        std::size_t hash;
        std::string_view govName;
        std::string_view name;
        bool operator==(const Key& other) const
        {
            return hash == other.hash && name == other.name && govName == other.govName;
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept { return key.hash; }
    };
    // A government's producer and consumer of one name.
    struct Members {
        TalvorEntity* producer = nullptr;
        TalvorEntity* consumer = nullptr;
    };

    // A name's key among the governments; a member's key reuses its hash.
    static Key governmentKey(std::string_view name);
    static Key memberKey(std::string_view govName, const Key& governmentKey);
    TalvorEntity* government(const Key& nameKey) const;
    const Members* members(std::string_view govName, const Key& nameKey) const;

    std::unordered_map<Key, TalvorEntity*, KeyHash> governments_;
    std::unordered_map<Key, Members, KeyHash> members_;
};
