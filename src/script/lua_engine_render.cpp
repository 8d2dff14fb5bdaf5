// Drawing state as Lua sees it, under `Engine`: materials (a shader name and its float, vector,
// colour and texture properties; copies for per-object changes), shaders (built-in ones by name,
// or from GLSL source text), render textures (draw a subtree into one, read its pixels back) and
// the ClipRect component, and the Shadow and Outline mesh effects.
#include <string>

#include "engine/ClipRect.h"
#include "engine/Material.h"
#include "engine/Node.h"
#include "engine/Outline.h"
#include "engine/RenderTexture.h"
#include "engine/Shader.h"
#include "engine/Shadow.h"
#include "engine/Texture.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

using namespace hearth::engine;

namespace {

const char* BlendName(BlendMode blend) { return blend == BlendMode::Additive ? "additive" : "alpha"; }

BlendMode BlendFromName(const std::string& name) {
    if (name == "alpha") return BlendMode::Alpha;
    if (name == "additive") return BlendMode::Additive;
    throw BindError("Engine.Material.blend: expected \"alpha\" or \"additive\", got \"" + name + "\"");
}

std::shared_ptr<Shader> ShaderFromSource(std::string name, std::string text) {
    std::string error;
    auto shader = Shader::Parse(name, text, &error);
    if (!shader) throw BindError("Engine.Shader.FromSource: " + error);
    return shader;
}

}  // namespace

void RegisterRenderBindings(Registry& r) {
    const std::string E = "Engine";

    r.Class<Shader>(E, "Shader", ClassKind::Shared,
                    "GLSL ES 3.0 vertex and fragment sources that materials name (docs/formats.md).")
        .ReadOnly<&Shader::GetName>("name")
        .ReadOnly<&Shader::IsEmpty>("isEmpty")
        .Function<[](std::string name) { return Shader::FindBuiltin(name); }>("Find")
        .Function<&ShaderFromSource>("FromSource");

    r.Class<Material>(E, "Material", ClassKind::Shared,
                      "A shader with float, vector, colour and texture properties; Copy before changing a shared one.")
        .Constructors<[](std::string shader) { return std::make_shared<Material>(std::move(shader)); }>()
        .ReadOnly<&Material::GetName>("name")
        .Variable<&Material::GetShader, [](Material* m, std::string s) { m->SetShader(std::move(s)); }>("shader")
        .Variable<&Material::GetShaderAsset, &Material::SetShaderAsset>("shaderAsset")
        .Variable<[](Material* m) { return std::string(BlendName(m->GetBlend())); },
                  [](Material* m, std::string name) { m->SetBlend(BlendFromName(name)); }>("blend")
        .Method<&Material::HasFloat>("HasFloat")
        .Method<&Material::GetFloat>("GetFloat")
        .Method<&Material::SetFloat>("SetFloat")
        .Method<&Material::HasVector>("HasVector")
        .Method<&Material::GetVector>("GetVector")
        .Method<&Material::SetVector>("SetVector")
        .Method<&Material::HasColor>("HasColor")
        .Method<[](Material* m, std::string property) { return Color{m->GetColor(property)}; }>("GetColor")
        .Method<[](Material* m, std::string property, Color c) { m->SetColor(property, c.rgba); }>("SetColor")
        .Method<&Material::GetTexture>("GetTexture")
        .Method<&Material::SetTexture>("SetTexture")
        .Function<[](std::shared_ptr<Material> m) {
            auto copy = m ? std::make_shared<Material>(*m) : nullptr;
            return copy;
        }>("Copy");

    r.Class<RenderTexture, Texture>(E, "RenderTexture", ClassKind::Shared,
                                    "A texture the renderer draws a subtree into; ReadPixels copies it back.")
        .Constructors<[](int w, int h) { return RenderTexture::Create(w, h); }>()
        .Overloads<[](RenderTexture* t, Node* root) { return t->Render(root); },
                   [](RenderTexture* t, Node* root, Color clear) { return t->Render(root, clear.rgba); }>("Render")
        .Method<&RenderTexture::ReadPixels>("ReadPixels");

    r.Class<Shadow, Component>(E, "Shadow", ClassKind::Object,
                               "A drop shadow under the text or image on its node (a mesh effect).")
        .Variable<[](Shadow* s) { return Color{s->effectColor}; }, [](Shadow* s, Color c) { s->effectColor = c.rgba; }>(
            "effectColor")
        .Field<&Shadow::effectDistance>("effectDistance")
        .Field<&Shadow::useGraphicAlpha>("useGraphicAlpha");
    r.Class<Outline, Shadow>(E, "Outline", ClassKind::Object,
                             "An outline of four shadows under the text or image on its node.");

    r.Class<ClipRect, Component>(E, "ClipRect", ClassKind::Object,
                                 "Clips what its node's UI subtree draws to the node's rect.");
}

}  // namespace hearth::lua
