#include "engine/AssetBundleManifest.h"

#include <nlohmann/json.hpp>

namespace hearth::engine {

using nlohmann::json;

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::Parse(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundleManifest> {
        if (error) *error = "bundle manifest: " + why;
        return nullptr;
    };
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("expected a JSON object");
    auto bundles = doc.find("bundles");
    if (bundles == doc.end() || !bundles->is_object()) return fail("expected an object \"bundles\"");
    std::map<std::string, std::vector<std::string>> dependencies;
    for (auto& [name, list] : bundles->items()) {
        if (!list.is_array()) return fail("at /bundles/" + name + ": expected an array of bundle names");
        auto& out = dependencies[name];
        for (auto& dep : list) {
            if (!dep.is_string()) return fail("at /bundles/" + name + ": expected an array of bundle names");
            out.push_back(dep.get<std::string>());
        }
    }
    return std::make_shared<AssetBundleManifest>(std::move(dependencies));
}

std::string AssetBundleManifest::ToJson() const {
    json bundles = json::object();
    for (auto& [name, list] : mDependencies) bundles[name] = list;
    return json{{"bundles", bundles}}.dump(1);
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> out;
    for (auto& [name, list] : mDependencies) out.push_back(name);
    return out;
}

const std::vector<std::string>& AssetBundleManifest::GetAllDependencies(const std::string& abname) const {
    static const std::vector<std::string> NONE;
    auto it = mDependencies.find(abname);
    return it == mDependencies.end() ? NONE : it->second;
}

}  // namespace hearth::engine
