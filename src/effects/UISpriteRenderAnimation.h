#pragma once
// A list of sprites shown one after another on the sprite renderer of its node (the body of a
// scene character). Showing a frame sets the renderer's sprite only; Play goes on from the
// current frame. Stepping rules: SpriteListAnimation.h.
#include "effects/SpriteListAnimation.h"
#include "engine/Object.h"
#include "engine/SpriteRenderer.h"

namespace hearth {

class UISpriteRenderAnimation : public SpriteListAnimation {
public:
    void Play() override { m_IsPlay = true; }
    // The renderer of the node (found when first needed); null when the node has none.
    engine::SpriteRenderer* Renderer();
    // Sets the renderer colour's alpha, keeping r, g, b.
    void SetAlpha(float alpha);

protected:
    bool FindTarget() override;
    void ShowFrame(const std::shared_ptr<engine::Sprite>& sprite) override;

private:
    engine::WeakRef<engine::SpriteRenderer> m_Sprite;
};

}  // namespace hearth
