#pragma once
// Helpers for registering component fields that node templates set. Include only in the .cpp
// files that register component types: it pulls in the JSON library.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/ComponentRegistry.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"

namespace hearth::engine::fields {

template <class V>
V Read(const nlohmann::json& j);

template <>
inline float Read<float>(const nlohmann::json& j) {
    if (!j.is_number()) throw std::runtime_error("expected a number");
    return j.get<float>();
}
template <>
inline double Read<double>(const nlohmann::json& j) {
    if (!j.is_number()) throw std::runtime_error("expected a number");
    return j.get<double>();
}
template <>
inline int Read<int>(const nlohmann::json& j) {
    if (!j.is_number_integer()) throw std::runtime_error("expected an integer");
    return j.get<int>();
}
template <>
inline bool Read<bool>(const nlohmann::json& j) {
    if (!j.is_boolean()) throw std::runtime_error("expected true or false");
    return j.get<bool>();
}
template <>
inline std::string Read<std::string>(const nlohmann::json& j) {
    if (!j.is_string()) throw std::runtime_error("expected a string");
    return j.get<std::string>();
}

template <int N>
inline glm::vec<N, float> ReadVec(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != N) throw std::runtime_error("expected an array of " + std::to_string(N) + " numbers");
    glm::vec<N, float> v{};
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) throw std::runtime_error("expected an array of " + std::to_string(N) + " numbers");
        v[i] = j[i].get<float>();
    }
    return v;
}
template <>
inline glm::vec2 Read<glm::vec2>(const nlohmann::json& j) { return ReadVec<2>(j); }
template <>
inline glm::vec3 Read<glm::vec3>(const nlohmann::json& j) { return ReadVec<3>(j); }
// Colours are [r, g, b] or [r, g, b, a], each 0..1.
template <>
inline glm::vec4 Read<glm::vec4>(const nlohmann::json& j) {
    if (j.is_array() && j.size() == 3) return glm::vec4(ReadVec<3>(j), 1.0f);
    return ReadVec<4>(j);
}

// A field bound to a data member.
template <class T, class V>
ComponentRegistry::Field Member(std::string name, V T::*member) {
    return {std::move(name), [member](Component& c, const nlohmann::json& j, TemplateContext&) {
                static_cast<T&>(c).*member = Read<V>(j);
            }};
}

// A field bound to a setter.
template <class T, class V>
ComponentRegistry::Field Setter(std::string name, void (T::*setter)(V)) {
    using Plain = std::remove_cv_t<std::remove_reference_t<V>>;
    return {std::move(name), [setter](Component& c, const nlohmann::json& j, TemplateContext&) {
                (static_cast<T&>(c).*setter)(Read<Plain>(j));
            }};
}

// A reference to another node of the same template, by path from the template root ("" is the
// root itself); resolved once the whole tree exists.
template <class T>
ComponentRegistry::Field NodeRef(std::string name, WeakRef<Node> T::*member) {
    return {std::move(name), [member](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                std::string path = Read<std::string>(j);
                T* self = &static_cast<T&>(c);
                ctx.ResolveNodeLater(path, ctx.CurrentPlace(), [self, member](Node* n) { self->*member = WeakRef<Node>(n); });
            }};
}

// A reference to a component of type C on another node of the same template, by the node's
// path from the template root; a node without one leaves the field empty.
template <class T, class C>
ComponentRegistry::Field ComponentRef(std::string name, WeakRef<C> T::*member) {
    return {std::move(name), [member](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                std::string path = Read<std::string>(j);
                T* self = &static_cast<T&>(c);
                ctx.ResolveNodeLater(path, ctx.CurrentPlace(),
                                     [self, member](Node* n) { self->*member = WeakRef<C>(n ? n->Get<C>() : nullptr); });
            }};
}

// A list of assets by content path; the ones not found are left out.
template <class T, class A>
ComponentRegistry::Field AssetList(std::string name, std::vector<std::shared_ptr<A>> T::*member) {
    return {std::move(name), [member](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                if (!j.is_array()) throw std::runtime_error("expected an array of asset paths");
                std::vector<std::shared_ptr<A>> list;
                for (const auto& e : j)
                    if (auto a = ctx.ResolveAsset(Read<std::string>(e), AssetTypeOf<A>::value).template As<A>())
                        list.push_back(std::move(a));
                static_cast<T&>(c).*member = std::move(list);
            }};
}

// A reference to an asset by content path ("UI/Common/icon.png"), found through the template's
// asset source; an asset that is not found leaves the field empty.
template <class T, class A>
ComponentRegistry::Field AssetRef(std::string name, void (T::*setter)(std::shared_ptr<A>)) {
    return {std::move(name), [setter](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                std::string path = Read<std::string>(j);
                (static_cast<T&>(c).*setter)(ctx.ResolveAsset(path, AssetTypeOf<A>::value).template As<A>());
            }};
}

} // namespace hearth::engine::fields
