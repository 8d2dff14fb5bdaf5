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
#include "engine/NodeClone.h"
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
    if (!j.is_array() || j.size() != N)
        throw std::runtime_error("expected an array of " + std::to_string(N) + " numbers");
    glm::vec<N, float> v{};
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) throw std::runtime_error("expected an array of " + std::to_string(N) + " numbers");
        v[i] = j[i].get<float>();
    }
    return v;
}
template <>
inline glm::vec2 Read<glm::vec2>(const nlohmann::json& j) {
    return ReadVec<2>(j);
}
template <>
inline glm::vec3 Read<glm::vec3>(const nlohmann::json& j) {
    return ReadVec<3>(j);
}
// Colours are [r, g, b] or [r, g, b, a], each 0..1.
template <>
inline glm::vec4 Read<glm::vec4>(const nlohmann::json& j) {
    if (j.is_array() && j.size() == 3) return glm::vec4(ReadVec<3>(j), 1.0f);
    return ReadVec<4>(j);
}

// A field bound to a data member; a clone copies the member.
template <class T, class V>
ComponentRegistry::Field Member(std::string name, V T::*member) {
    return {
        std::move(name),
        [member](Component& c, const nlohmann::json& j, TemplateContext&) { static_cast<T&>(c).*member = Read<V>(j); },
        [member](const Component& from, Component& to, CloneContext&) {
            static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
        }};
}

// Copies a setter's value from a live component to its clone through the matching getter.
template <class T, class V, class G>
ComponentRegistry::FieldCopier CopyThrough(void (T::*setter)(V), G getter) {
    if (!getter) return {};
    return [setter, getter](const Component& from, Component& to, CloneContext&) {
        (static_cast<T&>(to).*setter)((static_cast<const T&>(from).*getter)());
    };
}

// A field bound to a setter; with a getter, a clone copies it.
template <class T, class V>
ComponentRegistry::Field Setter(std::string name, void (T::*setter)(V)) {
    using Plain = std::remove_cv_t<std::remove_reference_t<V>>;
    return {std::move(name), [setter](Component& c, const nlohmann::json& j, TemplateContext&) {
                (static_cast<T&>(c).*setter)(Read<Plain>(j));
            }};
}
template <class T, class V, class R, class B>
ComponentRegistry::Field Setter(std::string name, void (T::*setter)(V), R (B::*getter)() const) {
    ComponentRegistry::Field f = Setter<T, V>(std::move(name), setter);
    f.copy = CopyThrough(setter, getter);
    return f;
}

// A field set through a setter and copied to a clone from the data member the setter writes.
template <class T, class V, class M, class B>
ComponentRegistry::Field SetterOverMember(std::string name, void (T::*setter)(V), M B::*member) {
    ComponentRegistry::Field f = Setter<T, V>(std::move(name), setter);
    f.copy = [setter, member](const Component& from, Component& to, CloneContext&) {
        (static_cast<T&>(to).*setter)(static_cast<const T&>(from).*member);
    };
    return f;
}

// Copies a node reference read through `getter` into the clone's `setter`, mapped into the copy.
template <class T, class B>
ComponentRegistry::FieldCopier CopyNodeThrough(void (T::*setter)(WeakRef<Node>), Node* (B::*getter)() const) {
    return [setter, getter](const Component& from, Component& to, CloneContext& ctx) {
        Node* mapped = ctx.Map((static_cast<const T&>(from).*getter)());
        T* self = &static_cast<T&>(to);
        ctx.Later([self, setter, mapped] { (self->*setter)(WeakRef<Node>(mapped)); });
    };
}

// A reference to another node of the same template, by path from the template root ("" is the
// root itself); resolved once the whole tree exists.
template <class T>
ComponentRegistry::Field NodeRef(std::string name, WeakRef<Node> T::*member) {
    return {std::move(name),
            [member](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                std::string path = Read<std::string>(j);
                T* self = &static_cast<T&>(c);
                ctx.ResolveNodeLater(path, ctx.CurrentPlace(),
                                     [self, member](Node* n) { self->*member = WeakRef<Node>(n); });
            },
            [member](const Component& from, Component& to, CloneContext& ctx) {
                Node* target = (static_cast<const T&>(from).*member).Get();
                T* self = &static_cast<T&>(to);
                ctx.Later([self, member, mapped = ctx.Map(target)] { self->*member = WeakRef<Node>(mapped); });
            }};
}

// A reference to a component of type C on another node of the same template, by the node's
// path from the template root; a node without one leaves the field empty.
template <class T, class C>
ComponentRegistry::Field ComponentRef(std::string name, WeakRef<C> T::*member) {
    return {std::move(name),
            [member](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                std::string path = Read<std::string>(j);
                T* self = &static_cast<T&>(c);
                ctx.ResolveNodeLater(path, ctx.CurrentPlace(), [self, member](Node* n) {
                    self->*member = WeakRef<C>(n ? n->Get<C>() : nullptr);
                });
            },
            [member](const Component& from, Component& to, CloneContext& ctx) {
                C* target = (static_cast<const T&>(from).*member).Get();
                T* self = &static_cast<T&>(to);
                // The component of the same type on the target's copy (the copy's components exist already).
                Node* mapped = target ? ctx.Map(target->GetNode()) : nullptr;
                ctx.Later([self, member, mapped, target] {
                    self->*member = WeakRef<C>(mapped && mapped != target->GetNode() ? mapped->Get<C>() : target);
                });
            }};
}

// A list of assets by content path; the ones not found are left out.
template <class T, class A>
ComponentRegistry::Field AssetList(std::string name, std::vector<std::shared_ptr<A>> T::*member) {
    return {std::move(name),
            [member](Component& c, const nlohmann::json& j, TemplateContext& ctx) {
                if (!j.is_array()) throw std::runtime_error("expected an array of asset paths");
                std::vector<std::shared_ptr<A>> list;
                for (const auto& e : j)
                    if (auto a = ctx.ResolveAsset(Read<std::string>(e), AssetTypeOf<A>::value).template As<A>())
                        list.push_back(std::move(a));
                static_cast<T&>(c).*member = std::move(list);
            },
            [member](const Component& from, Component& to, CloneContext&) {
                static_cast<T&>(to).*member = static_cast<const T&>(from).*member;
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
// The same, copied to a clone through the getter (the clone shares the asset).
template <class T, class A, class R, class B>
ComponentRegistry::Field AssetRef(std::string name, void (T::*setter)(std::shared_ptr<A>), R (B::*getter)() const) {
    ComponentRegistry::Field f = AssetRef<T, A>(std::move(name), setter);
    f.copy = CopyThrough(setter, getter);
    return f;
}

}  // namespace hearth::engine::fields
