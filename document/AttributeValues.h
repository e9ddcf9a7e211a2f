#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace tinyxml2 {
class XMLElement;
}

// The values of an element's attributes of the given names, found in one walk of its
// attribute list instead of one walk per name: value(k) is that of names[k], nullptr when
// absent. Of several attributes of one name the first counts, as XMLElement::Attribute
// has it.
class AttributeValues {
public:
    static constexpr std::size_t MaxNames = 24;

    AttributeValues(const tinyxml2::XMLElement& element, std::span<const std::string_view> names);
    const char* value(std::size_t k) const { return values_[k]; }

private:
    std::array<const char*, MaxNames> values_{};
};
