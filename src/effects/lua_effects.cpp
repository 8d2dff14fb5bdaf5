// The frame animations that bodies of characters are made of, and the image and text effects, as
// Lua sees them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "effects/UIFogImage.h"
#include "effects/UIHollowMask.h"
#include "effects/UIImageAnimation.h"
#include "effects/UIParticleAnimation.h"
#include "effects/UIScrapeImage.h"
#include "effects/UISpriteAnimation.h"
#include "effects/UISpriteRenderAnimation.h"
#include "effects/UITextAnimation.h"
#include "engine/Node.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {

// Pixels cross as tables of Engine.Color, rows from the bottom.
std::vector<Color> ToColors(const std::vector<engine::Color32>& pixels) {
    std::vector<Color> out;
    out.reserve(pixels.size());
    for (const auto& c : pixels) out.push_back(Color{glm::vec4(c.r, c.g, c.b, c.a) / 255.0f});
    return out;
}
std::vector<engine::Color32> FromColors(const std::vector<Color>& colors) {
    auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::vector<engine::Color32> out;
    out.reserve(colors.size());
    for (const auto& c : colors) out.push_back({b(c.rgba.r), b(c.rgba.g), b(c.rgba.b), b(c.rgba.a)});
    return out;
}

// The members both animations share, in their order.
template <class T>
ClassBuilder<T> ListMembers(ClassBuilder<T> b) {
    b.template Method<&SpriteListAnimation::RebuildData>("RebuildData")
        .template Method<&SpriteListAnimation::RebuildSprite>("RebuildSprite")
        .template Method<&SpriteListAnimation::RebuildAll>("RebuildAll")
        .template Method<[](T* a) { a->Play(); }>("Play")
        .template Method<&SpriteListAnimation::Stop>("Stop")
        .template Method<[](T* a, SpriteListAnimation::Sprites s) { a->SetSprites(std::move(s)); }>("SetSprites")
        .template Field<&SpriteListAnimation::onComplete>("onComplete")
        .template Variable<&SpriteListAnimation::GetSprites, &SpriteListAnimation::SetSpritesField>("sprites")
        .template Variable<&SpriteListAnimation::GetFPS, &SpriteListAnimation::SetFPS>("fps")
        .template Field<&SpriteListAnimation::m_IsPlay>("isPlay")
        .template Field<&SpriteListAnimation::m_IsLoop>("isLoop")
        .template Field<&SpriteListAnimation::m_IsSnap>("isSnap")
        .template Field<&SpriteListAnimation::m_IsDestroyOnFinish>("isDestroyOnFinish");
    return b;
}

}  // namespace

void RegisterEffectsBindings(Registry& r) {
    ListMembers(r.Class<UISpriteAnimation, engine::SpriteSequence>("", "UISpriteAnimation", ClassKind::Object,
                                                                   "Sprites shown one after another on a UI image."))
        .ReadOnly<&SpriteListAnimation::Length>("Length");
    ListMembers(
        r.Class<UISpriteRenderAnimation, engine::SpriteSequence>(
            "", "UISpriteRenderAnimation", ClassKind::Object, "Sprites shown one after another on a sprite renderer."))
        .ReadOnly<[](UISpriteRenderAnimation* a) { return a->Renderer(); }>("Renderer")
        .Variable<[](UISpriteRenderAnimation* a) { return a->Renderer() ? a->Renderer()->GetColor().a : 0.0f; },
                  &UISpriteRenderAnimation::SetAlpha>("Alpha");
    using Sheet = UIImageAnimation;
    r.Class<Sheet, engine::Component>("", "UIImageAnimation", ClassKind::Object,
                                      "One row of a sprite sheet played frame by frame on a raw image.")
        .Method<&Sheet::RebuildData>("RebuildData")
        .Method<&Sheet::RebuildRect>("RebuildRect")
        .Method<&Sheet::RebuildTexture>("RebuildTexture")
        .Method<&Sheet::RebuildAll>("RebuildAll")
        .Method<&Sheet::Play>("Play")
        .Method<&Sheet::Stop>("Stop")
        .Field<&Sheet::onComplete>("onComplete")
        .Variable<&Sheet::GetTexture, &Sheet::SetTexture>("texture")
        .Variable<&Sheet::GetHCount, &Sheet::SetHCount>("hCount")
        .Variable<&Sheet::GetVCount, &Sheet::SetVCount>("vCount")
        .Variable<&Sheet::GetFPS, &Sheet::SetFPS>("fps")
        .Variable<&Sheet::GetDir, &Sheet::SetDir>("dir")
        .Field<&Sheet::m_Loop>("times")
        .Field<&Sheet::m_IsPlay>("isPlay");
    r.Class<UITextAnimation, engine::Component>("", "UITextAnimation", ClassKind::Object,
                                                "The last characters of a text appearing one by one.")
        .Field<&UITextAnimation::time>("time")
        .Field<&UITextAnimation::count>("count");
    r.Class<UIParticleAnimation, engine::Component>("", "UIParticleAnimation", ClassKind::Object,
                                                    "Switches its node off after duration seconds of particles.")
        .Method<&UIParticleAnimation::SetScale>("SetScale")
        .Method<&UIParticleAnimation::Play>("Play")
        .Field<&UIParticleAnimation::duration>("duration")
        .Field<&UIParticleAnimation::isLoop>("isLoop")
        .Field<&UIParticleAnimation::onComplete>("onComplete");
    r.Class<UIScrapeImage, engine::Component>("", "UIScrapeImage", ClassKind::Object,
                                              "A scratch-off cover rubbed away with the pointer.")
        .Method<&UIScrapeImage::PointerDown>("OnPointerDown")
        .Method<&UIScrapeImage::PointerUp>("OnPointerUp")
        .Method<&UIScrapeImage::Reset>("Reset")
        .Field<&UIScrapeImage::padding>("padding")
        .Field<&UIScrapeImage::radius>("radius")
        .Field<&UIScrapeImage::percent>("percent")
        .Field<&UIScrapeImage::onStart>("onStart")
        .Field<&UIScrapeImage::onFinish>("onFinish");
    r.Class<UIHollowMask, engine::Component>("", "UIHollowMask", ClassKind::Object,
                                             "A full-screen dimming image with a rectangular hole that can close in.")
        .Method<&UIHollowMask::Play>("Play")
        .MethodOverloads<[](UIHollowMask* m, float x, float y, float w, float h, float pivot) {
            m->Set(x, y, w, h, pivot);
        },
                         [](UIHollowMask* m, engine::Transform* target, float pivot) { m->Set(target, pivot); }>("Set");
    r.Class<UIFogImage, engine::Component>("", "UIFogImage", ClassKind::Object,
                                           "A fog layer in which soft round holes are opened.")
        .Method<&UIFogImage::SetPixel>("SetPixel")
        .Method<[](UIFogImage* f, std::vector<Color> colors) { return f->SetPixels(FromColors(colors)); }>("SetPixels")
        .Method<[](UIFogImage* f) { return ToColors(f->GetPixels()); }>("GetPixels")
        .Method<&UIFogImage::Init>("Init")
        .Method<&UIFogImage::GetPixelAlpha>("GetPixelAlpha")
        .Field<&UIFogImage::radius>("radius")
        .Field<&UIFogImage::alpha>("alpha");
}

}  // namespace hearth::lua
