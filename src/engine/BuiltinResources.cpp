#include "engine/BuiltinResources.h"

#include "engine/BuiltinResourceTable.h"

namespace hearth::engine {

std::optional<std::string_view> BuiltinResources::Find(std::string_view name) {
    for (const BuiltinResourceEntry* e = kBuiltinResources; e->name; ++e)
        if (name == e->name) return std::string_view(reinterpret_cast<const char*>(e->data), e->size);
    return std::nullopt;
}

std::vector<std::string> BuiltinResources::Names() {
    std::vector<std::string> names;
    for (const BuiltinResourceEntry* e = kBuiltinResources; e->name; ++e) names.emplace_back(e->name);
    return names;
}

}  // namespace hearth::engine
