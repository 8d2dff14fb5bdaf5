#include "engine/Image.h"

#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth::engine {

void Image::SetFillAmount(float amount) { mFillAmount = amount > 1.0f ? 1.0f : (amount > 0.0f ? amount : 0.0f); }

void Image::SetNativeSize() {
    UIRect* rect = GetNode() ? GetNode()->GetRect() : nullptr;
    if (!mSprite || !rect) return;
    glm::vec2 size = mSprite->GetRect().Size() * (REFERENCE_PIXELS_PER_UNIT / mSprite->GetPixelsPerUnit());
    rect->SetAnchorMax(rect->GetAnchorMin());
    rect->SetSizeDelta(size);
}

}  // namespace hearth::engine
