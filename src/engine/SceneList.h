#pragma once
// The scenes a game can load, by index: built-in resources holding scene documents
// ({"name": ..., "nodes": [node, ...]}, see docs/formats.md). Scene 0 is the host's first scene.
#include <string>
#include <vector>

namespace hearth::engine {

class Engine;

class SceneList {
public:
    // Makes `engine` load scenes from these built-in resource names.
    static void Install(Engine& engine, std::vector<std::string> builtinNames);
    // Builds the roots of a scene document into the engine; false plus an error line naming
    // the resource and the place inside it, with nothing built, when the document is bad.
    static bool LoadDocument(Engine& engine, const std::string& resource, const std::string& text);
};

}  // namespace hearth::engine
