#include "engine/Material.h"

#include <nlohmann/json.hpp>

#include "engine/Shader.h"
#include "engine/Texture.h"

namespace hearth::engine {

using nlohmann::json;

namespace {

// [x, y, z, w] (colours may leave out alpha: 1). False when it is no such array.
bool ReadVec4(const json& value, bool colour, glm::vec4& out) {
    if (!value.is_array() || value.size() > 4 || value.size() < (colour ? 3u : 4u)) return false;
    out = glm::vec4(0.0f, 0.0f, 0.0f, colour ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) return false;
        out[static_cast<int>(i)] = value[i].get<float>();
    }
    return true;
}

}  // namespace

std::shared_ptr<Material> Material::Parse(const std::string& name, const std::string& text,
                                          const AssetResolver& resolve, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<Material> {
        if (error) *error = "material \"" + name + "\": " + why;
        return nullptr;
    };
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("expected a JSON object");
    auto material = std::make_shared<Material>();
    material->mName = name;
    for (auto& [key, value] : doc.items()) {
        if (key == "shader") {
            if (!value.is_string()) return fail("at /shader: expected a string");
            material->mShader = value.get<std::string>();
        } else if (key == "floats") {
            if (!value.is_object()) return fail("at /floats: expected an object");
            for (auto& [property, number] : value.items()) {
                if (!number.is_number()) return fail("at /floats/" + property + ": expected a number");
                material->mFloats[property] = number.get<float>();
            }
        } else if (key == "vectors" || key == "colors") {
            bool colour = key == "colors";
            if (!value.is_object()) return fail("at /" + key + ": expected an object");
            auto& into = colour ? material->mColors : material->mVectors;
            for (auto& [property, array] : value.items()) {
                glm::vec4 v;
                if (!ReadVec4(array, colour, v))
                    return fail("at /" + key + "/" + property + ": expected " +
                                (colour ? "[r, g, b] or [r, g, b, a]" : "[x, y, z, w]"));
                into[property] = v;
            }
        } else if (key == "textures") {
            if (!value.is_object()) return fail("at /textures: expected an object");
            for (auto& [property, path] : value.items()) {
                if (!path.is_string()) return fail("at /textures/" + property + ": expected a content path");
                material->mTexturePaths[property] = path.get<std::string>();
            }
        } else if (key == "blend") {
            std::string mode = value.is_string() ? value.get<std::string>() : std::string();
            if (mode == "alpha")
                material->mBlend = BlendMode::Alpha;
            else if (mode == "additive")
                material->mBlend = BlendMode::Additive;
            else
                return fail("at /blend: expected \"alpha\" or \"additive\"");
        } else {
            return fail("at /" + key + ": unknown key \"" + key + "\"");
        }
    }
    if (resolve) {
        for (auto& [property, path] : material->mTexturePaths)
            material->mTextures[property] = resolve(path, AssetType::Texture).As<Texture>();
        if (!material->mShader.empty())
            material->mShaderAsset = resolve(material->mShader, AssetType::Shader).As<Shader>();
    }
    return material;
}

void Material::SetShader(std::string shader) {
    if (shader != mShader) mShaderAsset.reset();
    mShader = std::move(shader);
}

void Material::SetShaderAsset(std::shared_ptr<Shader> shader) {
    mShaderAsset = std::move(shader);
    if (mShaderAsset) mShader = mShaderAsset->GetName();
}

float Material::GetFloat(const std::string& property) const {
    auto it = mFloats.find(property);
    return it == mFloats.end() ? 0.0f : it->second;
}

glm::vec4 Material::GetVector(const std::string& property) const {
    auto it = mVectors.find(property);
    return it == mVectors.end() ? glm::vec4(0.0f) : it->second;
}

glm::vec4 Material::GetColor(const std::string& property) const {
    auto it = mColors.find(property);
    return it == mColors.end() ? glm::vec4(0.0f) : it->second;
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
    auto it = mTextures.find(property);
    return it == mTextures.end() ? nullptr : it->second;
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
    mTextures[property] = std::move(texture);
}

void Material::Unload() {
    mShader.clear();
    mShaderAsset.reset();
    mFloats.clear();
    mVectors.clear();
    mColors.clear();
    mTextures.clear();
    mTexturePaths.clear();
    mBlend = BlendMode::Alpha;
}

}  // namespace hearth::engine
