#include "effects/UISpriteAnimation.h"
#include "effects/UISpriteRenderAnimation.h"
#include "engine/Node.h"

namespace hearth {

bool UISpriteAnimation::FindTarget() {
    if (!m_Image) m_Image = GetNode()->Get<engine::Image>();
    return static_cast<bool>(m_Image);
}

void UISpriteAnimation::ShowFrame(const std::shared_ptr<engine::Sprite>& sprite) {
    engine::Image* image = m_Image.Get();
    image->SetSprite(sprite);
    if (m_IsSnap) image->SetNativeSize();
}

engine::SpriteRenderer* UISpriteRenderAnimation::Renderer() {
    FindTarget();
    return m_Sprite.Get();
}

bool UISpriteRenderAnimation::FindTarget() {
    if (!m_Sprite) m_Sprite = GetNode()->Get<engine::SpriteRenderer>();
    return static_cast<bool>(m_Sprite);
}

void UISpriteRenderAnimation::ShowFrame(const std::shared_ptr<engine::Sprite>& sprite) { m_Sprite->SetSprite(sprite); }

void UISpriteRenderAnimation::SetAlpha(float alpha) {
    if (engine::SpriteRenderer* r = Renderer()) {
        glm::vec4 c = r->GetColor();
        c.a = alpha;
        r->SetColor(c);
    }
}

}  // namespace hearth
