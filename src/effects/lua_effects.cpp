// The frame animations that bodies of characters are made of, as Lua sees them.
#include "effects/UISpriteAnimation.h"
#include "effects/UISpriteRenderAnimation.h"
#include "engine/Node.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"

namespace hearth::lua {

namespace {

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

} // namespace

void RegisterEffectsBindings(Registry& r) {
    ListMembers(r.Class<UISpriteAnimation, engine::SpriteSequence>("", "UISpriteAnimation", ClassKind::Object,
                                                              "Sprites shown one after another on a UI image."))
        .ReadOnly<&SpriteListAnimation::Length>("Length");
    ListMembers(r.Class<UISpriteRenderAnimation, engine::SpriteSequence>(
                    "", "UISpriteRenderAnimation", ClassKind::Object, "Sprites shown one after another on a sprite renderer."))
        .ReadOnly<[](UISpriteRenderAnimation* a) { return a->Renderer(); }>("Renderer")
        .Variable<[](UISpriteRenderAnimation* a) { return a->Renderer() ? a->Renderer()->GetColor().a : 0.0f; },
                  &UISpriteRenderAnimation::SetAlpha>("Alpha");
}

} // namespace hearth::lua
