#include "engine/ComponentRegistry.h"

#include <map>
#include <typeindex>
#include <unordered_map>

#include "engine/Component.h"
#include "engine/TypeName.h"

namespace hearth::engine {
namespace {
struct Tables {
    std::map<std::string, ComponentRegistry::TypeInfo, std::less<>> byName;
    std::unordered_map<std::type_index, std::string> nameByType;
};
Tables& GetTables() {
    static Tables tables;
    return tables;
}
}  // namespace

const ComponentRegistry::Field* ComponentRegistry::TypeInfo::FindField(std::string_view fieldName) const {
    for (auto& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

void ComponentRegistry::Register(TypeInfo info) {
    auto& t = GetTables();
    if (info.type) t.nameByType[std::type_index(*info.type)] = info.name;
    std::string name = info.name;
    t.byName[name] = std::move(info);
}

const ComponentRegistry::TypeInfo* ComponentRegistry::Find(std::string_view name) {
    auto& t = GetTables();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : &it->second;
}

const ComponentRegistry::TypeInfo* ComponentRegistry::Find(const std::type_info& type) {
    auto& t = GetTables();
    auto it = t.nameByType.find(std::type_index(type));
    return it == t.nameByType.end() ? nullptr : Find(it->second);
}

std::vector<const ComponentRegistry::TypeInfo*> ComponentRegistry::All() {
    std::vector<const TypeInfo*> all;
    for (const auto& [name, info] : GetTables().byName) all.push_back(&info);
    return all;
}

std::string ComponentRegistry::NameOf(const std::type_info& type) {
    auto& t = GetTables();
    auto it = t.nameByType.find(std::type_index(type));
    return it != t.nameByType.end() ? it->second : PlainTypeName(type);
}

}  // namespace hearth::engine
