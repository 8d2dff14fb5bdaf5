#include "engine/Material.h"

#include <nlohmann/json.hpp>

#include "engine/Texture.h"

namespace hearth::engine {

using nlohmann::json;

std::shared_ptr<Material> Material::Parse(const std::string& name, const std::string& text, const AssetResolver& resolve,
                                          std::string* error) {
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
        } else if (key == "textures") {
            if (!value.is_object()) return fail("at /textures: expected an object");
            for (auto& [property, path] : value.items()) {
                if (!path.is_string()) return fail("at /textures/" + property + ": expected a content path");
                material->mTexturePaths[property] = path.get<std::string>();
            }
        } else {
            return fail("at /" + key + ": unknown key \"" + key + "\"");
        }
    }
    if (resolve)
        for (auto& [property, path] : material->mTexturePaths)
            material->mTextures[property] = resolve(path, AssetType::Texture).As<Texture>();
    return material;
}

float Material::GetFloat(const std::string& property) const {
    auto it = mFloats.find(property);
    return it == mFloats.end() ? 0.0f : it->second;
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
    mFloats.clear();
    mTextures.clear();
    mTexturePaths.clear();
}

} // namespace hearth::engine
