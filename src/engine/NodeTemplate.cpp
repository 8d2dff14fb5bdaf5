#include "engine/NodeTemplate.h"

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/BuiltinResources.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth::engine {

using nlohmann::json;

namespace {

std::string Place(const std::string& where) { return where.empty() ? "/" : where; }

std::string CheckVector(const json& v, std::size_t n) {
    if (!v.is_array() || v.size() != n) return "expected an array of " + std::to_string(n) + " numbers";
    for (auto& x : v)
        if (!x.is_number()) return "expected an array of " + std::to_string(n) + " numbers";
    return {};
}

// Checks an object against a table of allowed keys and their vector sizes (0: a number).
std::string CheckShape(const json& obj, const std::map<std::string, std::size_t>& keys, const std::string& where) {
    if (!obj.is_object()) return "at " + Place(where) + ": expected an object";
    for (auto& [key, value] : obj.items()) {
        auto it = keys.find(key);
        if (it == keys.end()) return "at " + where + "/" + key + ": unknown key \"" + key + "\"";
        std::string why =
            it->second == 0 ? (value.is_number() ? "" : "expected a number") : CheckVector(value, it->second);
        if (!why.empty()) return "at " + where + "/" + key + ": " + why;
    }
    return {};
}

const std::map<std::string, std::size_t> TRANSFORM_KEYS = {{"position", 3}, {"rotation", 3}, {"scale", 3}};
const std::map<std::string, std::size_t> RECT_KEYS = {
    {"anchorMin", 2}, {"anchorMax", 2}, {"pivot", 2}, {"anchoredPosition", 2}, {"sizeDelta", 2},
    {"offsetMin", 2}, {"offsetMax", 2}, {"z", 0},     {"rotation", 3},         {"scale", 3}};

glm::vec3 Vec3(const json& j) { return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()}; }
glm::vec2 Vec2(const json& j) { return {j[0].get<float>(), j[1].get<float>()}; }

}  // namespace

std::string CheckNodeDescription(const json& desc, const std::string& where, int depth) {
    if (!desc.is_object()) return "at " + Place(where) + ": a node must be an object";
    // Building walks the tree recursively: a tree deeper than any real one is refused here, not
    // by a stack overflow there.
    if (depth > MAX_NODE_DEPTH)
        return "at " + Place(where) + ": nodes nest deeper than " + std::to_string(MAX_NODE_DEPTH) + " levels";
    for (auto& [key, value] : desc.items()) {
        const std::string at = where + "/" + key;
        if (key == "name" || key == "tag") {
            if (!value.is_string()) return "at " + at + ": expected a string";
        } else if (key == "active" || key == "ui") {
            if (!value.is_boolean()) return "at " + at + ": expected true or false";
        } else if (key == "transform") {
            if (auto why = CheckShape(value, TRANSFORM_KEYS, at); !why.empty()) return why;
        } else if (key == "rect") {
            if (auto why = CheckShape(value, RECT_KEYS, at); !why.empty()) return why;
        } else if (key == "components") {
            if (!value.is_array()) return "at " + at + ": expected an array of components";
            for (std::size_t i = 0; i < value.size(); ++i) {
                const json& c = value[i];
                const std::string cat = at + "/" + std::to_string(i);
                if (!c.is_object()) return "at " + cat + ": a component must be an object";
                auto type = c.find("type");
                if (type == c.end() || !type->is_string()) return "at " + cat + ": missing component \"type\"";
                const auto* info = ComponentRegistry::Find(type->get<std::string>());
                if (!info) return "at " + cat + "/type: unknown component type \"" + type->get<std::string>() + "\"";
                for (auto& [field, fv] : c.items()) {
                    if (field == "type") continue;
                    if (field == "enabled") {
                        if (!fv.is_boolean()) return "at " + cat + "/enabled: expected true or false";
                        continue;
                    }
                    if (!info->FindField(field))
                        return "at " + cat + "/" + field + ": " + info->name + " has no field \"" + field + "\"";
                }
            }
        } else if (key == "children") {
            if (!value.is_array()) return "at " + at + ": expected an array of nodes";
            for (std::size_t i = 0; i < value.size(); ++i)
                if (auto why = CheckNodeDescription(value[i], at + "/" + std::to_string(i), depth + 1); !why.empty())
                    return why;
        } else {
            return "at " + at + ": unknown key \"" + key + "\"";
        }
    }
    if (desc.contains("transform") && desc.contains("rect"))
        return "at " + Place(where) + ": a node has either \"transform\" or \"rect\", not both";
    return {};
}

void TemplateContext::ResolveNodeLater(std::string path, std::string where, std::function<void(Node*)> apply) {
    mPending.push_back({std::move(path), std::move(where), std::move(apply)});
}

AnyAsset TemplateContext::ResolveAsset(const std::string& path, AssetType type) {
    if (!mAssetResolver) throw std::runtime_error("no asset source for \"" + path + "\"");
    return mAssetResolver(path, type);
}

std::unique_ptr<Node> TemplateContext::Build(const json& desc, const std::string& where) {
    auto root = BuildNode(desc, where);
    return root;
}

std::unique_ptr<Node> TemplateContext::BuildNode(const json& desc, const std::string& where) {
    bool ui = desc.value("ui", false) || desc.contains("rect");
    std::string name = desc.value("name", mRoot ? std::string("Node") : mResource);
    auto node = Node::CreateDetached(name, ui ? Node::Kind::UI : Node::Kind::Plain);
    if (!mRoot) mRoot = node.get();
    if (auto it = desc.find("tag"); it != desc.end()) node->SetTag(it->get<std::string>());
    if (auto it = desc.find("active"); it != desc.end()) node->SetActive(it->get<bool>());

    Transform* t = node->GetTransform();
    if (auto it = desc.find("transform"); it != desc.end()) {
        if (auto p = it->find("position"); p != it->end()) t->SetLocalPosition(Vec3(*p));
        if (auto r = it->find("rotation"); r != it->end()) t->SetLocalEulerAngles(Vec3(*r));
        if (auto s = it->find("scale"); s != it->end()) t->SetLocalScale(Vec3(*s));
    }
    if (auto it = desc.find("rect"); it != desc.end()) {
        UIRect* r = node->GetRect();
        const json& j = *it;
        if (j.contains("anchorMin")) r->SetAnchorMin(Vec2(j["anchorMin"]));
        if (j.contains("anchorMax")) r->SetAnchorMax(Vec2(j["anchorMax"]));
        if (j.contains("pivot")) r->SetPivot(Vec2(j["pivot"]));
        if (j.contains("anchoredPosition")) r->SetAnchoredPosition(Vec2(j["anchoredPosition"]));
        if (j.contains("sizeDelta")) r->SetSizeDelta(Vec2(j["sizeDelta"]));
        if (j.contains("offsetMin")) r->SetOffsetMin(Vec2(j["offsetMin"]));
        if (j.contains("offsetMax")) r->SetOffsetMax(Vec2(j["offsetMax"]));
        if (j.contains("z")) {
            glm::vec3 p = r->GetLocalPosition();
            p.z = j["z"].get<float>();
            r->SetLocalPosition(p);
        }
        if (j.contains("rotation")) r->SetLocalEulerAngles(Vec3(j["rotation"]));
        if (j.contains("scale")) r->SetLocalScale(Vec3(j["scale"]));
    }

    if (auto it = desc.find("components"); it != desc.end()) {
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& cd = (*it)[i];
            const std::string cat = where + "/components/" + std::to_string(i);
            const auto* info = ComponentRegistry::Find(cd["type"].get<std::string>());
            Component* c = node->AddComponent(info->factory());
            for (auto& [field, value] : cd.items()) {
                if (field == "type") continue;
                if (field == "enabled") {
                    c->SetEnabled(value.get<bool>());
                    continue;
                }
                mCurrentPlace = cat + "/" + field;
                try {
                    info->FindField(field)->set(*c, value, *this);
                } catch (const std::exception& e) {
                    throw std::runtime_error("at " + cat + "/" + field + ": " + e.what());
                }
            }
        }
    }
    if (auto it = desc.find("children"); it != desc.end()) {
        for (std::size_t i = 0; i < it->size(); ++i)
            node->AddDetachedChild(BuildNode((*it)[i], where + "/children/" + std::to_string(i)));
    }
    return node;
}

void TemplateContext::Finish() {
    for (auto& p : mPending) {
        Node* target = p.path.empty() ? mRoot : (mRoot ? mRoot->Find(p.path) : nullptr);
        if (!target) throw std::runtime_error("at " + p.where + ": no node at path \"" + p.path + "\"");
        p.apply(target);
    }
    mPending.clear();
}

NodeTemplate::~NodeTemplate() = default;

std::shared_ptr<NodeTemplate> NodeTemplate::Parse(const std::string& name, const std::string& text,
                                                  std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<NodeTemplate> {
        if (error) *error = "template \"" + name + "\": " + why;
        return nullptr;
    };
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // Syntax, and also numbers past a double ("1e400", out_of_range): the message has the place.
        return fail(std::string("malformed JSON: ") + e.what());
    }
    if (auto why = CheckNodeDescription(doc, ""); !why.empty()) return fail(why);
    std::shared_ptr<NodeTemplate> t(new NodeTemplate());
    t->mName = name;
    t->mDocument = std::make_unique<json>(std::move(doc));
    return t;
}

std::shared_ptr<NodeTemplate> NodeTemplate::LoadBuiltin(const std::string& name) {
    static std::map<std::string, std::shared_ptr<NodeTemplate>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    auto text = BuiltinResources::Find(name);
    if (!text) {
        Log::Error("built-in resource not found: " + name);
        return nullptr;
    }
    std::string error;
    auto t = Parse(name, std::string(*text), &error);
    if (!t) {
        Log::Error(error);
        return nullptr;
    }
    cache[name] = t;
    return t;
}

Node* NodeTemplate::Instantiate(Node* parent) const {
    Engine* engine = parent ? nullptr : Engine::Current();
    if (!engine) engine = Engine::Current();
    if (!engine) {
        Log::Error("template \"" + mName + "\": no engine to instantiate into");
        return nullptr;
    }
    TemplateContext ctx(mName);
    ctx.SetAssetResolver(mAssetResolver);
    std::unique_ptr<Node> tree;
    try {
        tree = ctx.Build(*mDocument, "");
        ctx.Finish();
    } catch (const std::exception& e) {
        // The detached tree is dropped whole: its components never started their lifecycle.
        Log::Error("template \"" + mName + "\": " + e.what());
        return nullptr;
    }
    return engine->Adopt(std::move(tree), parent);
}

}  // namespace hearth::engine
