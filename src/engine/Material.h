#pragma once
// A material: a shader name with float properties and texture properties ("_Radius" = 0.3,
// "_MainTex" = a texture). Copyable: effects change copies, never the shared asset.
//
// In a bundle a material is a JSON document (docs/formats.md):
//     {"shader": "UI/MaskHollow", "floats": {"_Radius": 0.3}, "textures": {"_MainTex": "UI/Common/mask.png"}}
// Texture properties name textures by content path, resolved through the bundle's asset
// resolver when the material is loaded.
//
// Ownership: shared (std::shared_ptr) when loaded from a bundle; a material keeps its textures
// alive. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Asset.h"

namespace hearth::engine {

class Texture;

class Material {
public:
    explicit Material(std::string shader = {}) : mShader(std::move(shader)) {}

    // Parses a material document; null with `error` set when it is malformed. Texture paths are
    // resolved with `resolve` (a property whose texture is not found stays empty); without a
    // resolver they are only recorded (TexturePaths).
    static std::shared_ptr<Material> Parse(const std::string& name, const std::string& text, const AssetResolver& resolve,
                                           std::string* error);

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    const std::string& GetShader() const { return mShader; }
    void SetShader(std::string shader) { mShader = std::move(shader); }

    bool HasFloat(const std::string& property) const { return mFloats.count(property) != 0; }
    // 0 when the property is absent.
    float GetFloat(const std::string& property) const;
    void SetFloat(const std::string& property, float value) { mFloats[property] = value; }
    const std::map<std::string, float>& Floats() const { return mFloats; }

    // Null when the property is absent or its texture was not found.
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);
    // The content path each texture property was given in the document.
    const std::map<std::string, std::string>& TexturePaths() const { return mTexturePaths; }

    // Empties the material: no shader, no properties.
    void Unload();

private:
    std::string mName;
    std::string mShader;
    std::map<std::string, float> mFloats;
    std::map<std::string, std::shared_ptr<Texture>> mTextures;
    std::map<std::string, std::string> mTexturePaths;
};

} // namespace hearth::engine
