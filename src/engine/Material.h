#pragma once
// A material: a shader (by name) with float, vector, colour and texture properties ("_Radius" =
// 0.3, "_Tint" = red, "_MaskTex" = a texture) and a blend mode. The renderer hands each property
// to the shader's uniform of the same name (float → float, vector and colour → vec4, texture →
// sampler2D); docs/formats.md fixes the mapping and the built-in uniforms. Copyable: effects
// change copies, never the shared asset.
//
// In a bundle a material is a JSON document (docs/formats.md):
//     {"shader": "Shaders/Tint", "floats": {"_Radius": 0.3}, "colors": {"_Tint": [1, 0, 0, 1]},
//      "vectors": {"_Rect": [0, 0, 1, 1]}, "textures": {"_MaskTex": "UI/Common/mask.png"},
//      "blend": "alpha"}
// Texture properties name textures by content path, resolved through the bundle's asset
// resolver when the material is loaded. The shader name is resolved to a shader asset when the
// material is loaded from a bundle (the bundle itself, then its dependencies through the
// resolver); a material without a shader asset draws with the built-in shader of that name, or
// with the default one (Shader.h).
//
// Ownership: shared (std::shared_ptr) when loaded from a bundle; a material keeps its textures
// and its shader alive. Main thread only.
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/RenderBackend.h"

namespace hearth::engine {

class Texture;
class Shader;

class Material {
public:
    explicit Material(std::string shader = {}) : mShader(std::move(shader)) {}

    // Parses a material document; null with `error` set when it is malformed. Texture paths and
    // the shader name are resolved with `resolve` (a property whose texture is not found stays
    // empty; a shader not found leaves the name alone); without a resolver they are only
    // recorded (TexturePaths, GetShader).
    static std::shared_ptr<Material> Parse(const std::string& name, const std::string& text,
                                           const AssetResolver& resolve, std::string* error);

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    // The shader's name; setting another name drops the shader asset found for the old one.
    const std::string& GetShader() const { return mShader; }
    void SetShader(std::string shader);
    // The shader asset found for the name, or null (then the renderer looks among the built-in
    // shaders). Setting one also sets the name.
    const std::shared_ptr<Shader>& GetShaderAsset() const { return mShaderAsset; }
    void SetShaderAsset(std::shared_ptr<Shader> shader);

    bool HasFloat(const std::string& property) const { return mFloats.count(property) != 0; }
    // 0 when the property is absent.
    float GetFloat(const std::string& property) const;
    void SetFloat(const std::string& property, float value) { mFloats[property] = value; }
    const std::map<std::string, float>& Floats() const { return mFloats; }

    // Vectors and colours: both vec4 uniforms; colours are r, g, b, a in 0..1. (0, 0, 0, 0) when
    // the property is absent.
    bool HasVector(const std::string& property) const { return mVectors.count(property) != 0; }
    glm::vec4 GetVector(const std::string& property) const;
    void SetVector(const std::string& property, const glm::vec4& value) { mVectors[property] = value; }
    const std::map<std::string, glm::vec4>& Vectors() const { return mVectors; }
    bool HasColor(const std::string& property) const { return mColors.count(property) != 0; }
    glm::vec4 GetColor(const std::string& property) const;
    void SetColor(const std::string& property, const glm::vec4& value) { mColors[property] = value; }
    const std::map<std::string, glm::vec4>& Colors() const { return mColors; }

    // Null when the property is absent or its texture was not found.
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);
    const std::map<std::string, std::shared_ptr<Texture>>& Textures() const { return mTextures; }
    // The content path each texture property was given in the document.
    const std::map<std::string, std::string>& TexturePaths() const { return mTexturePaths; }

    BlendMode GetBlend() const { return mBlend; }
    void SetBlend(BlendMode blend) { mBlend = blend; }

    // Empties the material: no shader, no properties.
    void Unload();

private:
    std::string mName;
    std::string mShader;
    std::shared_ptr<Shader> mShaderAsset;
    std::map<std::string, float> mFloats;
    std::map<std::string, glm::vec4> mVectors;
    std::map<std::string, glm::vec4> mColors;
    std::map<std::string, std::shared_ptr<Texture>> mTextures;
    std::map<std::string, std::string> mTexturePaths;
    BlendMode mBlend = BlendMode::Alpha;
};

}  // namespace hearth::engine
