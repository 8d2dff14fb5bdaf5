#pragma once
// Plain class names (no namespace, no template noise) for registries keyed by type name.
#include <string>
#include <typeinfo>

namespace hearth::engine {

// "hearth::AssetManager" -> "AssetManager".
std::string PlainTypeName(const std::type_info& type);

template <class T>
const std::string& TypeNameOf() {
    static const std::string name = PlainTypeName(typeid(T));
    return name;
}

}  // namespace hearth::engine
