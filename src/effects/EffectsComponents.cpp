#include "effects/EffectsComponents.h"

#include <algorithm>
#include <cmath>

#include "effects/UIFogImage.h"
#include "effects/UIGradientText.h"
#include "effects/UIHollowMask.h"
#include "effects/UIImageAnimation.h"
#include "effects/UIParticleAnimation.h"
#include "effects/UIScrapeImage.h"
#include "effects/UISpacingText.h"
#include "effects/UISpriteAnimation.h"
#include "effects/UISpriteRenderAnimation.h"
#include "effects/UITextAnimation.h"
#include "engine/ComponentFields.h"

namespace hearth {
namespace {

using engine::ComponentRegistry;
namespace fields = engine::fields;

ComponentRegistry::Field Sprites() {
    return {
        "sprites",
        [](engine::Component& c, const nlohmann::json& j, engine::TemplateContext& ctx) {
            if (!j.is_array()) throw std::runtime_error("expected an array of sprite paths");
            SpriteListAnimation::Sprites list;
            for (const auto& e : j)
                if (auto s =
                        ctx.ResolveAsset(fields::Read<std::string>(e), engine::AssetType::Sprite).As<engine::Sprite>())
                    list.push_back(std::move(s));
            static_cast<SpriteListAnimation&>(c).SetSpritesField(std::move(list));
        },
        engine::fields::CopyThrough(&SpriteListAnimation::SetSpritesField, &SpriteListAnimation::GetSprites)};
}

// An 8-bit colour field written as [r, g, b] or [r, g, b, a] in 0..1.
ComponentRegistry::Field Color32Field(std::string name, engine::Color32 UIGradientText::*member) {
    return {std::move(name),
            [member](engine::Component& c, const nlohmann::json& j, engine::TemplateContext&) {
                glm::vec4 v = fields::Read<glm::vec4>(j);
                auto b = [](float x) {
                    return static_cast<std::uint8_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f));
                };
                static_cast<UIGradientText&>(c).*member = {b(v.r), b(v.g), b(v.b), b(v.a)};
            },
            [member](const engine::Component& from, engine::Component& to, engine::CloneContext&) {
                static_cast<UIGradientText&>(to).*member = static_cast<const UIGradientText&>(from).*member;
            }};
}

template <class T>
std::vector<ComponentRegistry::Field> ListFields() {
    return {Sprites(),
            fields::Setter("fps", &SpriteListAnimation::SetFPS, &SpriteListAnimation::GetFPS),
            fields::Member("isPlay", &SpriteListAnimation::m_IsPlay),
            fields::Member("isLoop", &SpriteListAnimation::m_IsLoop),
            fields::Member("isSnap", &SpriteListAnimation::m_IsSnap),
            fields::Member("isDestroyOnFinish", &SpriteListAnimation::m_IsDestroyOnFinish)};
}

}  // namespace

void RegisterEffectsComponents() {
    ComponentRegistry::Register<UISpriteAnimation>("UISpriteAnimation", ListFields<UISpriteAnimation>());
    ComponentRegistry::Register<UISpriteRenderAnimation>("UISpriteRenderAnimation",
                                                         ListFields<UISpriteRenderAnimation>());
    ComponentRegistry::Register<UIImageAnimation>(
        "UIImageAnimation",
        {fields::AssetRef("texture", &UIImageAnimation::SetTexture, &UIImageAnimation::GetTexture),
         fields::Setter("hCount", &UIImageAnimation::SetHCount, &UIImageAnimation::GetHCount),
         fields::Setter("vCount", &UIImageAnimation::SetVCount, &UIImageAnimation::GetVCount),
         fields::Setter("fps", &UIImageAnimation::SetFPS, &UIImageAnimation::GetFPS),
         fields::Setter("dir", &UIImageAnimation::SetDir, &UIImageAnimation::GetDir),
         fields::Member("times", &UIImageAnimation::m_Loop), fields::Member("isPlay", &UIImageAnimation::m_IsPlay)});
    ComponentRegistry::Register<UIGradientText>("UIGradientText",
                                                {Color32Field("topColor", &UIGradientText::topColor),
                                                 Color32Field("bottomColor", &UIGradientText::bottomColor)});
    ComponentRegistry::Register<UISpacingText>("UISpacingText", {fields::Member("Spacing", &UISpacingText::Spacing)});
    ComponentRegistry::Register<UIScrapeImage>(
        "UIScrapeImage", {{"padding",
                           [](engine::Component& c, const nlohmann::json& j, engine::TemplateContext&) {
                               glm::vec4 v = fields::Read<glm::vec4>(j);  // left, right, top, bottom
                               static_cast<UIScrapeImage&>(c).padding = {static_cast<int>(v.x), static_cast<int>(v.y),
                                                                         static_cast<int>(v.z), static_cast<int>(v.w)};
                           },
                           [](const engine::Component& from, engine::Component& to, engine::CloneContext&) {
                               static_cast<UIScrapeImage&>(to).padding =
                                   static_cast<const UIScrapeImage&>(from).padding;
                           }},
                          fields::Member("radius", &UIScrapeImage::radius),
                          fields::Member("percent", &UIScrapeImage::percent)});
    ComponentRegistry::Register<UIFogImage>(
        "UIFogImage", {fields::Member("radius", &UIFogImage::radius), fields::Member("alpha", &UIFogImage::alpha)});
    ComponentRegistry::Register<UIParticleAnimation>("UIParticleAnimation",
                                                     {fields::Member("duration", &UIParticleAnimation::duration),
                                                      fields::Member("isLoop", &UIParticleAnimation::isLoop)});
    ComponentRegistry::Register<UIHollowMask>("UIHollowMask", {});
    ComponentRegistry::Register<UITextAnimation>("UITextAnimation", {fields::Member("time", &UITextAnimation::time),
                                                                     fields::Member("count", &UITextAnimation::count)});
}

}  // namespace hearth
