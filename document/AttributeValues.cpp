/*
 * For each wanted name, keeps the value of the element's attribute with that name, in the order of
 * the names.
 */
#include "AttributeValues.h"

#include <cassert>
#include <tinyxml2.h>

AttributeValues::AttributeValues(const tinyxml2::XMLElement& element, std::span<const std::string_view> names)
{
    assert(names.size() <= MaxNames);
    for (const tinyxml2::XMLAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string_view name = a->Name();
        for (std::size_t k = 0; k < names.size(); ++k) {
            // Each attribute fills only the first empty slot whose name matches, then stops
            // searching.
            if (values_[k] == nullptr && names[k] == name) {
                values_[k] = a->Value();
                break;
            }
        }
    }
}
