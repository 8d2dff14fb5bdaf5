#include "engine/RawImage.h"

#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth::engine {

void RawImage::SetNativeSize() {
    UIRect* rect = GetNode() ? GetNode()->GetRect() : nullptr;
    if (!mTexture || !rect) return;
    rect->SetAnchorMax(rect->GetAnchorMin());
    rect->SetSizeDelta({mTexture->Width() * mUVRect.width, mTexture->Height() * mUVRect.height});
}

}  // namespace hearth::engine
