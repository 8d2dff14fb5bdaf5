#include "effects/EffectsComponents.h"

#include "effects/UISpriteAnimation.h"
#include "effects/UISpriteRenderAnimation.h"
#include "engine/ComponentFields.h"

namespace hearth {
namespace {

using engine::ComponentRegistry;
namespace fields = engine::fields;

ComponentRegistry::Field Sprites() {
    return {"sprites", [](engine::Component& c, const nlohmann::json& j, engine::TemplateContext& ctx) {
                if (!j.is_array()) throw std::runtime_error("expected an array of sprite paths");
                SpriteListAnimation::Sprites list;
                for (const auto& e : j)
                    if (auto s = ctx.ResolveAsset(fields::Read<std::string>(e), engine::AssetType::Sprite)
                                     .As<engine::Sprite>())
                        list.push_back(std::move(s));
                static_cast<SpriteListAnimation&>(c).SetSpritesField(std::move(list));
            }};
}

template <class T>
std::vector<ComponentRegistry::Field> ListFields() {
    return {Sprites(),
            fields::Setter("fps", &SpriteListAnimation::SetFPS),
            fields::Member("isPlay", &SpriteListAnimation::m_IsPlay),
            fields::Member("isLoop", &SpriteListAnimation::m_IsLoop),
            fields::Member("isSnap", &SpriteListAnimation::m_IsSnap),
            fields::Member("isDestroyOnFinish", &SpriteListAnimation::m_IsDestroyOnFinish)};
}

} // namespace

void RegisterEffectsComponents() {
    ComponentRegistry::Register<UISpriteAnimation>("UISpriteAnimation", ListFields<UISpriteAnimation>());
    ComponentRegistry::Register<UISpriteRenderAnimation>("UISpriteRenderAnimation", ListFields<UISpriteRenderAnimation>());
}

} // namespace hearth
