#pragma once
// Component types by name: a factory and the named fields that node templates may set. Types
// register once at start-up (engine types in RegisterEngineComponents, host types beside their
// code). Main thread only.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace hearth::engine {

class Component;
class CloneContext;
class TemplateContext;

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    // Applies one template field; throws std::runtime_error with a short reason on a bad value.
    using FieldSetter = std::function<void(Component&, const nlohmann::json&, TemplateContext&)>;
    // Copies one field from a live component to its clone (Instantiate of a live node); node
    // references go through the context, which maps nodes of the cloned subtree to their copies.
    using FieldCopier = std::function<void(const Component& from, Component& to, CloneContext&)>;

    struct Field {
        Field(std::string fieldName, FieldSetter setter, FieldCopier copier = {})
            : name(std::move(fieldName)), set(std::move(setter)), copy(std::move(copier)) {}
        std::string name;
        FieldSetter set;
        FieldCopier copy;  // empty: a clone keeps the field's default
    };
    struct TypeInfo {
        std::string name;
        const std::type_info* type = nullptr;
        Factory factory;
        std::vector<Field> fields;
        const Field* FindField(std::string_view fieldName) const;
    };

    // Later registrations of the same name replace earlier ones.
    static void Register(TypeInfo info);
    template <class T>
    static void Register(std::string name, std::vector<Field> fields = {}) {
        Register(TypeInfo{std::move(name), &typeid(T), [] { return std::unique_ptr<Component>(new T()); },
                          std::move(fields)});
    }
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(const std::type_info& type);
    // Every registered type, by name.
    static std::vector<const TypeInfo*> All();
    // The registered name of a type, else its plain class name.
    static std::string NameOf(const std::type_info& type);
};

// Registers the engine's own component types (idempotent).
void RegisterEngineComponents();

}  // namespace hearth::engine
