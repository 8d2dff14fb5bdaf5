#pragma once
// Node templates: JSON documents describing a node tree (see docs/formats.md). A template is
// parsed and checked once; Instantiate builds a detached copy of the tree, sets every field, and
// only then attaches it and starts its lifecycle, so a bad document never leaves half-built
// nodes behind. Scenes use the same node format. Main thread only.
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "engine/Asset.h"

namespace hearth::engine {

class Node;

class NodeTemplate {
public:
    // Parses and checks `text`; null with `error` set ("template \"X\": at /children/0: ...").
    static std::shared_ptr<NodeTemplate> Parse(const std::string& name, const std::string& text, std::string* error);
    // The built-in resource of this name (cached); null plus an error line when absent or bad.
    static std::shared_ptr<NodeTemplate> LoadBuiltin(const std::string& name);

    ~NodeTemplate();
    const std::string& GetName() const { return mName; }
    const nlohmann::json& GetDocument() const { return *mDocument; }

    // A new instance under `parent` (a scene root when null); null plus an error line naming
    // the template and the place inside it when a field cannot be applied.
    Node* Instantiate(Node* parent = nullptr) const;

    // Where asset fields ("sprite": "UI/Common/icon.png") find their assets: set on templates that
    // come out of bundles; built-in templates have none.
    void SetAssetResolver(AssetResolver resolver) { mAssetResolver = std::move(resolver); }
    const AssetResolver& GetAssetResolver() const { return mAssetResolver; }

private:
    NodeTemplate() = default;
    std::string mName;
    std::unique_ptr<nlohmann::json> mDocument;
    AssetResolver mAssetResolver;
};

// Builds detached node trees from node descriptions; used by templates and scenes.
class TemplateContext {
public:
    explicit TemplateContext(std::string resource) : mResource(std::move(resource)) {}
    const std::string& Resource() const { return mResource; }
    // Root of the tree being built: node references resolve against it.
    Node* Root() const { return mRoot; }
    // The place in the document of the field being applied ("/children/0/components/1/target").
    const std::string& CurrentPlace() const { return mCurrentPlace; }

    // Defers a node reference (a path from the template root, "" for the root) until the whole
    // tree exists; `apply` receives the node, or null when the path is absent.
    void ResolveNodeLater(std::string path, std::string where, std::function<void(Node*)> apply);

    // Asset references by content path. ResolveAsset gives the asset, or empty when the resolver
    // finds none (it reports why); it throws when the template has no asset source at all.
    void SetAssetResolver(AssetResolver resolver) { mAssetResolver = std::move(resolver); }
    AnyAsset ResolveAsset(const std::string& path, AssetType type);

    // Builds the tree for `desc` (checked beforehand); throws std::runtime_error naming the place.
    std::unique_ptr<Node> Build(const nlohmann::json& desc, const std::string& where);
    // Runs the deferred node references; throws on a path that names nothing.
    void Finish();

private:
    std::unique_ptr<Node> BuildNode(const nlohmann::json& desc, const std::string& where);
    std::string mResource;
    Node* mRoot = nullptr;
    std::string mCurrentPlace;
    AssetResolver mAssetResolver;
    struct Pending {
        std::string path;
        std::string where;
        std::function<void(Node*)> apply;
    };
    std::vector<Pending> mPending;
};

// Checks one node description and its subtree; returns an empty string or "at <place>: why".
// `depth` is the description's level below the document's root node.
inline constexpr int MAX_NODE_DEPTH = 256;
std::string CheckNodeDescription(const nlohmann::json& desc, const std::string& where, int depth = 0);

}  // namespace hearth::engine
