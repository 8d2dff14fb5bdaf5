// The engine's own classes as Lua sees them, under the namespace table `Engine`: objects and
// nodes, transforms and UI rects, the vector and colour value types, time, screen, input,
// preferences, application facts, built-in resources, bundles and assets, the UI widgets and the
// camera. Which members each exposes is ours to choose: the ones game scripts reach for.
#include <cmath>
#include <cstdio>
#include <glm/geometric.hpp>
#include <optional>

#include "engine/AppFacts.h"
#include "engine/Asset.h"
#include "engine/AssetBundle.h"
#include "engine/AudioClip.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/Image.h"
#include "engine/Input.h"
#include "engine/Material.h"
#include "engine/Node.h"
#include "engine/NodeClone.h"
#include "engine/NodeTemplate.h"
#include "engine/Preferences.h"
#include "engine/RawImage.h"
#include "engine/Shader.h"
#include "engine/Sprite.h"
#include "engine/Text.h"
#include "engine/TextAsset.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UIRect.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

namespace {

std::optional<int> gExitCode;

// Objects ----------------------------------------------------------------------------------------

Node* NodeOfTransform(Transform* t) { return t ? t->GetNode() : nullptr; }

Node* InstantiateUnder(const std::shared_ptr<NodeTemplate>& prefab, Node* parent) {
    return prefab ? prefab->Instantiate(parent) : nullptr;
}

void PushAsset(lua_State* L, const AnyAsset& asset) { Push(L, asset); }

// node:GetComponent(type): a bound class table, or a type name ("Image", "Engine.Image").
Component* FindComponent(lua_State* L, Node* node, int idx) {
    if (!node) return nullptr;
    if (TypeId want = ClassTableType(L, idx)) {
        for (auto& c : node->GetComponents())
            if (!c->IsDestroyed() && IsA(BoundTypeOf(typeid(*c)), want)) return c.get();
        return nullptr;
    }
    if (!lua_isstring(L, idx))
        throw BindError("GetComponent needs a class table or a type name, got " + DescribeArg(L, idx));
    std::string name = lua_tostring(L, idx);
    if (auto dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
    if (Component* c = node->GetComponentByType(name)) return c;
    for (auto& c : node->GetComponents()) {
        if (c->IsDestroyed()) continue;
        const std::string& bound = TypeName(BoundTypeOf(typeid(*c)));
        if (bound == name || (bound.size() > name.size() && bound.ends_with("." + name))) return c.get();
    }
    return nullptr;
}

int NodeGetComponent(lua_State* L) {
    Node* node = SelfOf<Node>(L);
    Push(L, FindComponent(L, node, 2));
    return 1;
}

int NodeAddComponent(lua_State* L) {
    Node* node = SelfOf<Node>(L);
    if (!lua_isstring(L, 2)) throw BindError("AddComponent needs a registered type name");
    const char* name = lua_tostring(L, 2);
    const ComponentRegistry::TypeInfo* info = ComponentRegistry::Find(name);
    if (!info) throw BindError(std::string("AddComponent: no component type \"") + name + "\"");
    Push(L, node->AddComponent(info->factory()));
    return 1;
}

int NodeGetComponents(lua_State* L) {
    Node* node = SelfOf<Node>(L);
    lua_newtable(L);
    int i = 0;
    for (auto& c : node->GetComponents()) {
        if (c->IsDestroyed()) continue;
        Push(L, c.get());
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int BundleLoadAsset(lua_State* L) {
    AssetBundle* bundle = SelfOf<AssetBundle>(L);
    if (!lua_isstring(L, 2)) throw BindError("Bundle.LoadAsset needs an asset name");
    AssetType type = AssetType::Any;
    if (lua_isstring(L, 3)) {
        auto t = AssetTypeFromName(lua_tostring(L, 3));
        if (!t) throw BindError(std::string("Bundle.LoadAsset: no asset type \"") + lua_tostring(L, 3) + "\"");
        type = *t;
    }
    PushAsset(L, bundle->LoadAsset(lua_tostring(L, 2), type));
    return 1;
}

// Value types ------------------------------------------------------------------------------------

template <class V>
V ValueAt(lua_State* L, int idx, const char* op) {
    if (!Arg<V>::Check(L, idx))
        throw BindError(std::string(op) + ": " + TypeName(TypeIdOf<V>()) + " expected, got " + DescribeArg(L, idx));
    return Arg<V>::Get(L, idx);
}

template <class V>
int VecAdd(lua_State* L) {
    return Protect(L, [L] {
        Push(L, ValueAt<V>(L, 1, "+") + ValueAt<V>(L, 2, "+"));
        return 1;
    });
}
template <class V>
int VecSub(lua_State* L) {
    return Protect(L, [L] {
        Push(L, ValueAt<V>(L, 1, "-") - ValueAt<V>(L, 2, "-"));
        return 1;
    });
}
template <class V>
int VecMul(lua_State* L) {
    return Protect(L, [L] {
        if (lua_type(L, 1) == LUA_TNUMBER)
            Push(L, static_cast<float>(lua_tonumber(L, 1)) * ValueAt<V>(L, 2, "*"));
        else if (lua_type(L, 2) == LUA_TNUMBER)
            Push(L, ValueAt<V>(L, 1, "*") * static_cast<float>(lua_tonumber(L, 2)));
        else
            Push(L, ValueAt<V>(L, 1, "*") * ValueAt<V>(L, 2, "*"));
        return 1;
    });
}
template <class V>
int VecDiv(lua_State* L) {
    return Protect(L, [L] {
        if (lua_type(L, 2) == LUA_TNUMBER)
            Push(L, ValueAt<V>(L, 1, "/") / static_cast<float>(lua_tonumber(L, 2)));
        else
            Push(L, ValueAt<V>(L, 1, "/") / ValueAt<V>(L, 2, "/"));
        return 1;
    });
}
template <class V>
int VecUnm(lua_State* L) {
    return Protect(L, [L] {
        Push(L, -ValueAt<V>(L, 1, "-"));
        return 1;
    });
}
template <class V>
int VecEq(lua_State* L) {
    lua_pushboolean(L, Arg<V>::Check(L, 1) && Arg<V>::Check(L, 2) && Arg<V>::Get(L, 1) == Arg<V>::Get(L, 2));
    return 1;
}
template <class V>
int VecToString(lua_State* L) {
    if (!Arg<V>::Check(L, 1)) return 0;
    V v = Arg<V>::Get(L, 1);
    char buf[128];
    int n = 0;
    for (int i = 0; i < V::length(); ++i)
        n += std::snprintf(buf + n, sizeof buf - n, i ? ", %.3f" : "(%.3f", static_cast<double>(v[i]));
    std::snprintf(buf + n, sizeof buf - n, ")");
    lua_pushstring(L, buf);
    return 1;
}

int ColorMul(lua_State* L) {
    return Protect(L, [L] {
        Color out;
        if (lua_type(L, 2) == LUA_TNUMBER)
            out.rgba = ValueAt<Color>(L, 1, "*").rgba * static_cast<float>(lua_tonumber(L, 2));
        else if (lua_type(L, 1) == LUA_TNUMBER)
            out.rgba = ValueAt<Color>(L, 2, "*").rgba * static_cast<float>(lua_tonumber(L, 1));
        else
            out.rgba = ValueAt<Color>(L, 1, "*").rgba * ValueAt<Color>(L, 2, "*").rgba;
        Push(L, out);
        return 1;
    });
}
int ColorAdd(lua_State* L) {
    return Protect(L, [L] {
        Push(L, Color{ValueAt<Color>(L, 1, "+").rgba + ValueAt<Color>(L, 2, "+").rgba});
        return 1;
    });
}
int ColorSub(lua_State* L) {
    return Protect(L, [L] {
        Push(L, Color{ValueAt<Color>(L, 1, "-").rgba - ValueAt<Color>(L, 2, "-").rgba});
        return 1;
    });
}
int ColorEq(lua_State* L) {
    lua_pushboolean(L, Arg<Color>::Check(L, 1) && Arg<Color>::Check(L, 2) &&
                           Arg<Color>::Get(L, 1).rgba == Arg<Color>::Get(L, 2).rgba);
    return 1;
}
int ColorToString(lua_State* L) {
    if (!Arg<Color>::Check(L, 1)) return 0;
    glm::vec4 c = Arg<Color>::Get(L, 1).rgba;
    lua_pushfstring(L, "RGBA(%f, %f, %f, %f)", c.r, c.g, c.b, c.a);
    return 1;
}

template <class V>
float Magnitude(V* v) {
    return glm::length(*v);
}
template <class V>
V Normalized(V* v) {
    float len = glm::length(*v);
    return len > 1e-5f ? *v / len : V(0.0f);
}

Input* CurrentInput() {
    Engine* engine = Engine::Current();
    if (!engine) throw BindError("Engine.Input: no running engine");
    return &engine->GetService<Input>();
}

Color ToColor(Color32 c) { return Color{glm::vec4(c.r, c.g, c.b, c.a) / 255.0f}; }
Color32 FromColor(const Color& c) {
    auto channel = [](float v) {
        float x = std::round(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f);
        return static_cast<std::uint8_t>(x);
    };
    return Color32{channel(c.rgba.r), channel(c.rgba.g), channel(c.rgba.b), channel(c.rgba.a)};
}

}  // namespace

void Push(lua_State* L, const AnyAsset& asset) {
    switch (asset.Type()) {
    case AssetType::Texture: Push(L, asset.As<Texture>()); return;
    case AssetType::Sprite: Push(L, asset.As<Sprite>()); return;
    case AssetType::TextAsset: Push(L, asset.As<TextAsset>()); return;
    case AssetType::Material: Push(L, asset.As<Material>()); return;
    case AssetType::AudioClip: Push(L, asset.As<AudioClip>()); return;
    case AssetType::NodeTemplate: Push(L, asset.As<NodeTemplate>()); return;
    case AssetType::Shader: Push(L, asset.As<Shader>()); return;
    default: lua_pushnil(L); return;
    }
}

bool Arg<AnyAsset>::Check(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return true;
    Box* b = ToBox(L, idx);
    if (!b || b->kind != BoxKind::Shared) return false;
    for (TypeId t : {TypeIdOf<Texture>(), TypeIdOf<Sprite>(), TypeIdOf<TextAsset>(), TypeIdOf<Material>(),
                     TypeIdOf<AudioClip>(), TypeIdOf<NodeTemplate>(), TypeIdOf<Shader>()})
        if (b->type == t) return true;
    return false;
}

AnyAsset Arg<AnyAsset>::Get(lua_State* L, int idx) {
    Box* b = ToBox(L, idx);
    if (!b) return {};
    if (b->type == TypeIdOf<Texture>()) return AnyAsset(Arg<std::shared_ptr<Texture>>::Get(L, idx));
    if (b->type == TypeIdOf<Sprite>()) return AnyAsset(Arg<std::shared_ptr<Sprite>>::Get(L, idx));
    if (b->type == TypeIdOf<TextAsset>()) return AnyAsset(Arg<std::shared_ptr<TextAsset>>::Get(L, idx));
    if (b->type == TypeIdOf<Material>()) return AnyAsset(Arg<std::shared_ptr<Material>>::Get(L, idx));
    if (b->type == TypeIdOf<AudioClip>()) return AnyAsset(Arg<std::shared_ptr<AudioClip>>::Get(L, idx));
    if (b->type == TypeIdOf<NodeTemplate>()) return AnyAsset(Arg<std::shared_ptr<NodeTemplate>>::Get(L, idx));
    if (b->type == TypeIdOf<Shader>()) return AnyAsset(Arg<std::shared_ptr<Shader>>::Get(L, idx));
    return {};
}

std::optional<int> RequestedExitCode() { return gExitCode; }
void ResetRequestedExitCode() { gExitCode.reset(); }

void RegisterEngineBindings(Registry& r) {
    const std::string E = "Engine";

    // Objects and the scene ------------------------------------------------------------------
    r.Class<Object>(E, "Object", ClassKind::Object, "Base of every engine object. Destroyed objects read as nil.")
        .Variable<&Object::GetName, [](Object* o, std::string name) { o->SetName(std::move(name)); }>("name")
        .Method<&Object::GetInstanceID>("GetInstanceID")
        .Function<[](Object* o) { Destroy(o); }>("Destroy")
        .Overloads<[](std::shared_ptr<NodeTemplate> t) { return InstantiateUnder(t, nullptr); },
                   [](std::shared_ptr<NodeTemplate> t, Node* parent) { return InstantiateUnder(t, parent); },
                   [](std::shared_ptr<NodeTemplate> t, Transform* parent) {
                       return InstantiateUnder(t, NodeOfTransform(parent));
                   },
                   // A copy of a live node and its subtree.
                   [](Node* original) { return engine::Instantiate(original, nullptr); },
                   [](Node* original, Node* parent) { return engine::Instantiate(original, parent); },
                   [](Node* original, Transform* parent) {
                       return engine::Instantiate(original, NodeOfTransform(parent));
                   }>("Instantiate");

    r.Class<Node, Object>(E, "Node", ClassKind::Object, "A scene node: name, tag, active flag, transform, components.")
        .Constructors<[](std::string name) { return Node::Create(std::move(name)); },
                      [](std::string name, Node* parent) { return Node::Create(std::move(name), parent); },
                      [](std::string name, Node* parent, bool ui) {
                          return Node::Create(std::move(name), parent, ui ? Node::Kind::UI : Node::Kind::Plain);
                      }>()
        .Variable<&Node::GetTag, [](Node* n, std::string tag) { n->SetTag(std::move(tag)); }>("tag")
        .ReadOnly<&Node::IsActiveSelf>("activeSelf")
        .ReadOnly<&Node::IsActiveInHierarchy>("activeInHierarchy")
        .Method<&Node::SetActive>("SetActive")
        .ReadOnly<&Node::GetTransform>("transform")
        .ReadOnly<[](Node* n) -> Transform* { return n->GetRect(); }>("rect")
        .ReadOnly<&Node::GetParent>("parent")
        .Method<[](Node* n, Node* parent, bool worldPositionStays) { n->SetParent(parent, worldPositionStays); }>(
            "SetParent")
        .ReadOnly<[](Node* n) { return static_cast<int>(n->GetChildCount()); }>("childCount")
        .Method<[](Node* n, int index) { return index < 0 ? nullptr : n->GetChild(static_cast<std::size_t>(index)); }>(
            "GetChild")
        .Method<[](Node* n, std::string_view path) { return n->Find(path); }>("Find")
        .Method<&Node::CompareTag>("CompareTag")
        .Method<&Node::GetSiblingIndex>("GetSiblingIndex")
        .Method<&Node::SetSiblingIndex>("SetSiblingIndex")
        .Raw<&NodeGetComponent>("GetComponent", "(self, type: class table or name) -> Engine.Component")
        .Raw<&NodeGetComponents>("GetComponents", "(self) -> Engine.Component[]")
        .Raw<&NodeAddComponent>("AddComponent", "(self, typeName: string) -> Engine.Component")
        .Method<[](Node* n) { n->Destroy(); }>("Destroy")
        .Method<&Node::KeepAcrossScenes>("KeepAcrossScenes")
        .Function<[](std::string_view nameOrPath) { return Node::FindByName(nameOrPath); }>("FindByName")
        .Function<[](std::string_view tag) { return Node::FindWithTag(tag); }>("FindWithTag");

    r.Class<Component, Object>(E, "Component", ClassKind::Object, "A behaviour on a node; owned by it.")
        .Variable<&Component::IsEnabled, &Component::SetEnabled>("enabled")
        .ReadOnly<&Component::IsActiveAndEnabled>("isActiveAndEnabled")
        .ReadOnly<&Component::GetNode>("node")
        .ReadOnly<&Component::GetTransform>("transform")
        .ReadOnly<&Component::GetTypeName>("typeName")
        .Method<[](Component* c) { c->Destroy(); }>("Destroy");

    r.Class<Transform, Object>(E, "Transform", ClassKind::Object,
                               "Position, rotation (Euler degrees) and scale relative to the parent node.")
        .ReadOnly<&Transform::GetNode>("node")
        .FastVariable<&Transform::GetLocalPosition, &Transform::SetLocalPosition>("localPosition")
        .FastVariable<&Transform::GetPosition, &Transform::SetPosition>("position")
        .FastVariable<&Transform::GetLocalEulerAngles, &Transform::SetLocalEulerAngles>("localEulerAngles")
        .FastVariable<&Transform::GetLocalScale, &Transform::SetLocalScale>("localScale")
        .ReadOnly<&Transform::GetLossyScale>("lossyScale")
        .ReadOnly<&Transform::GetParent>("parent")
        .Method<[](Transform* t, Transform* parent, bool worldPositionStays) {
            t->SetParent(parent, worldPositionStays);
        }>("SetParent")
        .ReadOnly<[](Transform* t) { return static_cast<int>(t->GetChildCount()); }>("childCount")
        .Method<[](Transform* t, int index) {
            return index < 0 ? nullptr : t->GetChild(static_cast<std::size_t>(index));
        }>("GetChild")
        .Method<[](Transform* t, std::string_view path) { return t->Find(path); }>("Find")
        .Method<&Transform::TransformPoint>("TransformPoint")
        .Method<&Transform::InverseTransformPoint>("InverseTransformPoint");

    r.Class<UIRect, Transform>(E, "UIRect", ClassKind::Object, "The transform of a UI node; canvas units.")
        .Variable<&UIRect::GetAnchorMin, &UIRect::SetAnchorMin>("anchorMin")
        .Variable<&UIRect::GetAnchorMax, &UIRect::SetAnchorMax>("anchorMax")
        .Variable<&UIRect::GetPivot, &UIRect::SetPivot>("pivot")
        .FastVariable<&UIRect::GetAnchoredPosition, &UIRect::SetAnchoredPosition>("anchoredPosition")
        .FastVariable<&UIRect::GetSizeDelta, &UIRect::SetSizeDelta>("sizeDelta")
        .Variable<&UIRect::GetOffsetMin, &UIRect::SetOffsetMin>("offsetMin")
        .Variable<&UIRect::GetOffsetMax, &UIRect::SetOffsetMax>("offsetMax")
        .ReadOnly<[](UIRect* u) {
            return glm::vec4(u->GetRect().x, u->GetRect().y, u->GetRect().width, u->GetRect().height);
        }>("rect")
        .Method<&UIRect::SetSizeWithCurrentAnchors>("SetSizeWithCurrentAnchors")
        .Method<[](UIRect* u) {
            auto c = u->GetWorldCorners();
            return std::vector<glm::vec3>(c.begin(), c.end());
        }>("GetWorldCorners");

    // Value types ---------------------------------------------------------------------------------
    r.Class<glm::vec2>(E, "Vector2", ClassKind::Value, "A 2-vector (a value: copies on assignment).")
        .Constructors<[] { return glm::vec2(0.0f); }, [](float x, float y) { return glm::vec2(x, y); }>()
        .Field<&glm::vec2::x>("x")
        .Field<&glm::vec2::y>("y")
        .ReadOnly<&Magnitude<glm::vec2>>("magnitude")
        .ReadOnly<&Normalized<glm::vec2>>("normalized")
        .Function<[](glm::vec2 a, glm::vec2 b) { return glm::dot(a, b); }>("Dot")
        .Function<[](glm::vec2 a, glm::vec2 b) { return glm::distance(a, b); }>("Distance")
        .Function<[](glm::vec2 a, glm::vec2 b, float t) { return a + (b - a) * t; }>("Lerp")
        .ReadOnly<[] { return glm::vec2(0.0f); }>("zero")
        .ReadOnly<[] { return glm::vec2(1.0f); }>("one")
        .Meta("__add", &VecAdd<glm::vec2>)
        .Meta("__sub", &VecSub<glm::vec2>)
        .Meta("__mul", &VecMul<glm::vec2>)
        .Meta("__div", &VecDiv<glm::vec2>)
        .Meta("__unm", &VecUnm<glm::vec2>)
        .Meta("__eq", &VecEq<glm::vec2>)
        .Meta("__tostring", &VecToString<glm::vec2>);

    r.Class<glm::vec3>(E, "Vector3", ClassKind::Value, "A 3-vector (a value: copies on assignment).")
        .Constructors<[] { return glm::vec3(0.0f); }, [](float x, float y) { return glm::vec3(x, y, 0.0f); },
                      [](float x, float y, float z) { return glm::vec3(x, y, z); }>()
        .Field<&glm::vec3::x>("x")
        .Field<&glm::vec3::y>("y")
        .Field<&glm::vec3::z>("z")
        .ReadOnly<&Magnitude<glm::vec3>>("magnitude")
        .ReadOnly<&Normalized<glm::vec3>>("normalized")
        .Function<[](glm::vec3 a, glm::vec3 b) { return glm::dot(a, b); }>("Dot")
        .Function<[](glm::vec3 a, glm::vec3 b) { return glm::cross(a, b); }>("Cross")
        .Function<[](glm::vec3 a, glm::vec3 b) { return glm::distance(a, b); }>("Distance")
        .Function<[](glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * t; }>("Lerp")
        .ReadOnly<[] { return glm::vec3(0.0f); }>("zero")
        .ReadOnly<[] { return glm::vec3(1.0f); }>("one")
        .ReadOnly<[] { return glm::vec3(0.0f, 1.0f, 0.0f); }>("up")
        .ReadOnly<[] { return glm::vec3(1.0f, 0.0f, 0.0f); }>("right")
        .Meta("__add", &VecAdd<glm::vec3>)
        .Meta("__sub", &VecSub<glm::vec3>)
        .Meta("__mul", &VecMul<glm::vec3>)
        .Meta("__div", &VecDiv<glm::vec3>)
        .Meta("__unm", &VecUnm<glm::vec3>)
        .Meta("__eq", &VecEq<glm::vec3>)
        .Meta("__tostring", &VecToString<glm::vec3>);

    r.Class<glm::vec4>(E, "Vector4", ClassKind::Value, "A 4-vector (a value: copies on assignment).")
        .Constructors<[] { return glm::vec4(0.0f); },
                      [](float x, float y, float z, float w) { return glm::vec4(x, y, z, w); }>()
        .Field<&glm::vec4::x>("x")
        .Field<&glm::vec4::y>("y")
        .Field<&glm::vec4::z>("z")
        .Field<&glm::vec4::w>("w")
        .ReadOnly<&Magnitude<glm::vec4>>("magnitude")
        .Function<[](glm::vec4 a, glm::vec4 b) { return glm::dot(a, b); }>("Dot")
        .Function<[](glm::vec4 a, glm::vec4 b, float t) { return a + (b - a) * t; }>("Lerp")
        .ReadOnly<[] { return glm::vec4(0.0f); }>("zero")
        .Meta("__add", &VecAdd<glm::vec4>)
        .Meta("__sub", &VecSub<glm::vec4>)
        .Meta("__mul", &VecMul<glm::vec4>)
        .Meta("__div", &VecDiv<glm::vec4>)
        .Meta("__unm", &VecUnm<glm::vec4>)
        .Meta("__eq", &VecEq<glm::vec4>)
        .Meta("__tostring", &VecToString<glm::vec4>);

    r.Class<Color>(E, "Color", ClassKind::Value, "A colour: r, g, b, a in 0..1 (a value).")
        .Constructors<[] { return Color{}; },
                      [](float r, float g, float b) {
                          return Color{{r, g, b, 1.0f}};
                      },
                      [](float r, float g, float b, float a) {
                          return Color{{r, g, b, a}};
                      }>()
        .Variable<[](Color* c) { return c->rgba.r; }, [](Color* c, float v) { c->rgba.r = v; }>("r")
        .Variable<[](Color* c) { return c->rgba.g; }, [](Color* c, float v) { c->rgba.g = v; }>("g")
        .Variable<[](Color* c) { return c->rgba.b; }, [](Color* c, float v) { c->rgba.b = v; }>("b")
        .Variable<[](Color* c) { return c->rgba.a; }, [](Color* c, float v) { c->rgba.a = v; }>("a")
        .Function<[](Color a, Color b, float t) { return Color{a.rgba + (b.rgba - a.rgba) * t}; }>("Lerp")
        .ReadOnly<[] {
            return Color{{1, 1, 1, 1}};
        }>("white")
        .ReadOnly<[] {
            return Color{{0, 0, 0, 1}};
        }>("black")
        .ReadOnly<[] {
            return Color{{0, 0, 0, 0}};
        }>("clear")
        .ReadOnly<[] {
            return Color{{1, 0, 0, 1}};
        }>("red")
        .ReadOnly<[] {
            return Color{{0, 1, 0, 1}};
        }>("green")
        .ReadOnly<[] {
            return Color{{0, 0, 1, 1}};
        }>("blue")
        .Meta("__add", &ColorAdd)
        .Meta("__sub", &ColorSub)
        .Meta("__mul", &ColorMul)
        .Meta("__eq", &ColorEq)
        .Meta("__tostring", &ColorToString);

    // Time, screen, input, preferences, application ----------------------------------------------
    r.Library(E, "Time", "Frame time in seconds.")
        .ReadOnly<[] { return Time::DeltaTime(); }>("deltaTime")
        .ReadOnly<[] { return Time::UnscaledDeltaTime(); }>("unscaledDeltaTime")
        .ReadOnly<[] { return Time::Elapsed(); }>("time")
        .ReadOnly<[] { return Time::UnscaledElapsed(); }>("unscaledTime")
        .ReadOnly<[] { return Time::FixedDeltaTime(); }>("fixedDeltaTime")
        .ReadOnly<[] { return Time::FrameCount(); }>("frameCount")
        .Variable<[] { return Time::GetTimeScale(); }, [](double s) { Time::SetTimeScale(s); }>("timeScale");

    r.Library(E, "Screen", "The screen in pixels.")
        .ReadOnly<[] { return AppFacts::Shared().ScreenWidth(); }>("width")
        .ReadOnly<[] { return AppFacts::Shared().ScreenHeight(); }>("height");

    r.Library(E, "Input", "The primary pointer and keys of this frame (screen pixels from the lower-left).")
        .ReadOnly<[] { return CurrentInput()->GetPointerPosition(); }>("mousePosition")
        .Function<[](int button) { return CurrentInput()->GetMouseButton(button); }>("GetMouseButton")
        .Function<[](int button) { return CurrentInput()->GetMouseButtonDown(button); }>("GetMouseButtonDown")
        .Function<[](int button) { return CurrentInput()->GetMouseButtonUp(button); }>("GetMouseButtonUp")
        .Function<[](int key) { return CurrentInput()->GetKey(static_cast<KeyCode>(key)); }>("GetKey")
        .Function<[](int key) { return CurrentInput()->GetKeyDown(static_cast<KeyCode>(key)); }>("GetKeyDown")
        .Function<[](int key) { return CurrentInput()->GetKeyUp(static_cast<KeyCode>(key)); }>("GetKeyUp")
        .ReadOnly<[] { return CurrentInput()->AnyKeyDown(); }>("anyKeyDown")
        .ReadOnly<[] { return CurrentInput()->GetInputString(); }>("inputString");

    r.Library(E, "Preferences", "The preferences store: int, float and string values by key.")
        .Overloads<[](const std::string& k) { return Preferences::Shared().GetInt(k); },
                   [](const std::string& k, int d) { return Preferences::Shared().GetInt(k, d); }>("GetInt")
        .Overloads<[](const std::string& k) { return Preferences::Shared().GetFloat(k); },
                   [](const std::string& k, float d) { return Preferences::Shared().GetFloat(k, d); }>("GetFloat")
        .Overloads<[](const std::string& k) { return Preferences::Shared().GetString(k); },
                   [](const std::string& k, const std::string& d) { return Preferences::Shared().GetString(k, d); }>(
            "GetString")
        .Function<[](const std::string& k, int v) { Preferences::Shared().SetInt(k, v); }>("SetInt")
        .Function<[](const std::string& k, float v) { Preferences::Shared().SetFloat(k, v); }>("SetFloat")
        .Function<[](const std::string& k, const std::string& v) { Preferences::Shared().SetString(k, v); }>(
            "SetString")
        .Function<[](const std::string& k) { return Preferences::Shared().HasKey(k); }>("HasKey")
        .Function<[](const std::string& k) { Preferences::Shared().DeleteKey(k); }>("DeleteKey")
        .Function<[] { Preferences::Shared().DeleteAll(); }>("DeleteAll")
        .Function<[] { return Preferences::Shared().Save(); }>("Save");

    r.Library(E, "Application", "Application facts; Quit ends the run (hearth exec: with that exit code).")
        .ReadOnly<[] { return AppFacts::Shared().Platform(); }>("platform")
        .ReadOnly<[] { return AppFacts::Shared().Identifier(); }>("identifier")
        .ReadOnly<[] { return AppFacts::Shared().SystemLanguage(); }>("systemLanguage")
        .ReadOnly<[] { return static_cast<int>(AppFacts::Shared().InternetReachability()); }>("internetReachability")
        .ReadOnly<[] { return AppFacts::Shared().WritableDataPath(); }>("writableDataPath")
        .ReadOnly<[] { return AppFacts::Shared().PackagedDataPath(); }>("packagedDataPath")
        .Variable<[] { return AppFacts::Shared().TargetFrameRate(); },
                  [](int fps) { AppFacts::Shared().SetTargetFrameRate(fps); }>("targetFrameRate")
        .Variable<[] { return AppFacts::Shared().SleepTimeout(); },
                  [](int t) { AppFacts::Shared().SetSleepTimeout(t); }>("sleepTimeout")
        .Overloads<[] {
            gExitCode = 0;
            if (Engine* e = Engine::Current()) e->RequestQuit();
        },
                   [](int code) {
                       gExitCode = code;
                       if (Engine* e = Engine::Current()) e->RequestQuit();
                   }>("Quit");

    r.Library(E, "Resources", "The built-in resources compiled into the host (node templates by name).")
        .Function<[](const std::string& name) { return NodeTemplate::LoadBuiltin(name); }>("Load");

    // Assets ----------------------------------------------------------------------------------------
    r.Class<Texture>(E, "Texture", ClassKind::Shared, "RGBA8 pixels, rows from the bottom; shared.")
        .Constructors<[](int w, int h) { return Texture::Create(w, h); }>()
        .ReadOnly<&Texture::GetName>("name")
        .ReadOnly<&Texture::Width>("width")
        .ReadOnly<&Texture::Height>("height")
        .ReadOnly<&Texture::IsReadable>("isReadable")
        .Method<[](Texture* t, int x, int y) { return ToColor(t->GetPixel(x, y)); }>("GetPixel")
        .Method<[](Texture* t, int x, int y, Color c) { return t->SetPixel(x, y, FromColor(c)); }>("SetPixel")
        .Method<&Texture::Apply>("Apply");

    r.Class<Sprite>(E, "Sprite", ClassKind::Shared, "A rectangle of a texture with a pivot; shared.")
        .ReadOnly<&Sprite::GetName>("name")
        .ReadOnly<&Sprite::GetTexture>("texture")
        .ReadOnly<[](Sprite* s) {
            return glm::vec4(s->GetRect().x, s->GetRect().y, s->GetRect().width, s->GetRect().height);
        }>("rect")
        .ReadOnly<&Sprite::GetPivot>("pivot")
        .ReadOnly<&Sprite::GetPixelsPerUnit>("pixelsPerUnit");

    r.Class<TextAsset>(E, "TextAsset", ClassKind::Shared, "The bytes of a file shipped in a bundle.")
        .ReadOnly<&TextAsset::GetName>("name")
        .ReadOnly<[](TextAsset* t) { return std::string(t->GetText()); }>("text")
        .ReadOnly<&TextAsset::GetBytes>("bytes");

    // Materials, shaders and render textures (lua_engine_render.cpp).
    RegisterRenderBindings(r);

    r.Class<NodeTemplate>(E, "NodeTemplate", ClassKind::Shared, "A node tree description to instantiate.")
        .ReadOnly<&NodeTemplate::GetName>("name")
        .Overloads<[](std::shared_ptr<NodeTemplate> t) { return InstantiateUnder(t, nullptr); },
                   [](std::shared_ptr<NodeTemplate> t, Node* parent) { return InstantiateUnder(t, parent); },
                   [](std::shared_ptr<NodeTemplate> t, Transform* parent) {
                       return InstantiateUnder(t, NodeOfTransform(parent));
                   }>("Instantiate");

    r.Class<AssetBundle>(E, "Bundle", ClassKind::Shared, "An open bundle (asset archive).")
        .ReadOnly<&AssetBundle::GetName>("name")
        .ReadOnly<&AssetBundle::IsOpen>("isOpen")
        .Method<&AssetBundle::GetAllAssetNames>("GetAllAssetNames")
        .Method<&AssetBundle::Contains>("Contains")
        .Raw<&BundleLoadAsset>("LoadAsset", "(self, name: string[, type: string]) -> asset")
        .Method<&AssetBundle::Unload>("Unload");

    // UI widgets and the camera -----------------------------------------------------------------------
    r.Class<Camera, Component>(E, "Camera", ClassKind::Object, "An orthographic 2D camera.")
        .Field<&Camera::orthographicSize>("orthographicSize")
        .Field<&Camera::depth>("depth")
        .Variable<[](Camera* c) { return Color{c->backgroundColor}; },
                  [](Camera* c, Color v) { c->backgroundColor = v.rgba; }>("backgroundColor")
        .ReadOnly<[] { return Camera::Main(); }>("main")
        .Method<[](Camera* c, glm::vec2 screen) {
            return c->ScreenToWorldPoint(
                screen, glm::vec2(AppFacts::Shared().ScreenWidth(), AppFacts::Shared().ScreenHeight()));
        }>("ScreenToWorldPoint")
        .Method<[](Camera* c, glm::vec3 world) {
            return c->WorldToScreenPoint(
                world, glm::vec2(AppFacts::Shared().ScreenWidth(), AppFacts::Shared().ScreenHeight()));
        }>("WorldToScreenPoint");

    r.Class<Canvas, Component>(E, "Canvas", ClassKind::Object, "A UI canvas.")
        .Field<&Canvas::sortingOrder>("sortingOrder")
        .Field<&Canvas::overrideSorting>("overrideSorting");

    r.Class<CanvasGroup, Component>(E, "CanvasGroup", ClassKind::Object, "Opacity and input settings of a UI subtree.")
        .Variable<&CanvasGroup::GetAlpha, &CanvasGroup::SetAlpha>("alpha")
        .Variable<&CanvasGroup::IsInteractable, &CanvasGroup::SetInteractable>("interactable")
        .Variable<&CanvasGroup::GetBlocksRaycasts, &CanvasGroup::SetBlocksRaycasts>("blocksRaycasts");

    r.Class<Graphic, Component>(E, "Graphic", ClassKind::Object, "Base of the UI widgets that draw.")
        .FastVariable<[](Graphic* g) { return Color{g->GetColor()}; },
                      [](Graphic* g, Color c) { g->SetColor(c.rgba); }>("color")
        .Variable<&Graphic::GetRaycastTarget, &Graphic::SetRaycastTarget>("raycastTarget")
        .Variable<&Graphic::GetMaterial, &Graphic::SetMaterial>("material");

    r.Class<Image, Graphic>(E, "Image", ClassKind::Object, "A UI image; type 0 simple, 1 filled.")
        .Variable<&Image::GetSprite, &Image::SetSprite>("sprite")
        .Variable<[](Image* i) { return static_cast<int>(i->GetType()); },
                  [](Image* i, int t) { i->SetType(t == 1 ? Image::Type::Filled : Image::Type::Simple); }>("type")
        .Variable<[](Image* i) { return static_cast<int>(i->GetFillMethod()); },
                  [](Image* i, int m) {
                      i->SetFillMethod(m == 1 ? Image::FillMethod::Vertical : Image::FillMethod::Horizontal);
                  }>("fillMethod")
        .Variable<&Image::GetFillAmount, &Image::SetFillAmount>("fillAmount")
        .Method<&Image::SetNativeSize>("SetNativeSize");

    r.Class<RawImage, Graphic>(E, "RawImage", ClassKind::Object, "A UI image of a whole texture.")
        .Variable<&RawImage::GetTexture, &RawImage::SetTexture>("texture")
        .Variable<[](RawImage* i) {
            const Rect& u = i->GetUVRect();
            return glm::vec4(u.x, u.y, u.width, u.height);
        },
                  [](RawImage* i, glm::vec4 v) {
                      i->SetUVRect(Rect{v.x, v.y, v.z, v.w});
                  }>("uvRect")
        .Method<&RawImage::SetNativeSize>("SetNativeSize");

    r.Class<Text, Graphic>(E, "Text", ClassKind::Object, "A UI text; alignment by name (\"MiddleCenter\").")
        .Variable<&Text::GetText, [](Text* t, std::string s) { t->SetText(std::move(s)); }>("text")
        .Variable<&Text::GetFontSize, &Text::SetFontSize>("fontSize")
        .Variable<[](Text* t) { return std::string(TextAnchorName(t->GetAlignment())); },
                  [](Text* t, std::string_view name) {
                      auto a = TextAnchorFromName(name);
                      if (!a) throw BindError("Engine.Text.alignment: no alignment \"" + std::string(name) + "\"");
                      t->SetAlignment(*a);
                  }>("alignment");
}

}  // namespace hearth::lua
