#include "engine/SceneList.h"

#include <nlohmann/json.hpp>

#include "engine/BuiltinResources.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/NodeTemplate.h"

namespace hearth::engine {

using nlohmann::json;

void SceneList::Install(Engine& engine, std::vector<std::string> builtinNames) {
    engine.SetSceneLoader([names = std::move(builtinNames)](Engine& e, int index) {
        if (index < 0 || index >= static_cast<int>(names.size())) {
            Log::Error("no scene at index " + std::to_string(index));
            return false;
        }
        auto text = BuiltinResources::Find(names[index]);
        if (!text) {
            Log::Error("built-in resource not found: " + names[index]);
            return false;
        }
        return LoadDocument(e, names[index], std::string(*text));
    });
}

bool SceneList::LoadDocument(Engine& engine, const std::string& resource, const std::string& text) {
    auto fail = [&](const std::string& why) {
        Log::Error("scene \"" + resource + "\": " + why);
        return false;
    };
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("malformed JSON");
    if (!doc.is_object()) return fail("at /: expected an object");
    for (auto& [key, value] : doc.items())
        if (key != "name" && key != "nodes") return fail("at /" + key + ": unknown key \"" + key + "\"");
    auto nodes = doc.find("nodes");
    if (nodes == doc.end() || !nodes->is_array()) return fail("at /nodes: expected an array of nodes");
    for (std::size_t i = 0; i < nodes->size(); ++i)
        if (auto why = CheckNodeDescription((*nodes)[i], "/nodes/" + std::to_string(i)); !why.empty()) return fail(why);

    // Build every root detached first, so that a failure leaves nothing behind.
    std::vector<std::unique_ptr<Node>> roots;
    try {
        for (std::size_t i = 0; i < nodes->size(); ++i) {
            TemplateContext ctx(resource);
            roots.push_back(ctx.Build((*nodes)[i], "/nodes/" + std::to_string(i)));
            ctx.Finish();
        }
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    for (auto& root : roots) engine.Adopt(std::move(root));
    return true;
}

}  // namespace hearth::engine
