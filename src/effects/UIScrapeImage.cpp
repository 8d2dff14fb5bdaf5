#include "effects/UIScrapeImage.h"

#include <algorithm>

#include "app/Util.h"
#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth {

void UIScrapeImage::OnStart() {
    mStarted = true;
    mImage = GetNode()->Get<engine::Image>();
    if (mImage) mSprite = mImage->GetSprite();
    mInteraction = {};
    Reset();
}

void UIScrapeImage::Reset() {
    if (!mSprite || !mImage) return;
    const auto& source = mSprite->GetTexture();
    if (!source) return;
    if (!source->IsReadable()) {
        engine::Log::Error("texture not readable: " + source->GetName());
        mSprite.reset();  // inert until a readable sprite is given
        return;
    }
    mTexture = engine::Texture::Create(source->Width(), source->Height());
    mTexture->SetName(source->GetName());
    mTexture->SetPixels32(source->GetPixels32());
    mTexture->Apply();
    mImage->SetSprite(
        engine::Sprite::Create(mTexture, mSprite->GetRect(), mSprite->GetPivot(), mSprite->GetPixelsPerUnit()));
    mChangePixels = 0;
    const int w = mTexture->Width(), h = mTexture->Height();
    mInteraction = {static_cast<float>(padding.left), static_cast<float>(padding.top),
                    static_cast<float>(std::max(0, w - padding.left - padding.right)),
                    static_cast<float>(std::max(0, h - padding.top - padding.bottom))};
    mTotalPixels = static_cast<int>(mInteraction.width) * static_cast<int>(mInteraction.height);
    percent = std::min(1.0f, percent);
    SetEnabled(true);
    mIsDown = false;
}

void UIScrapeImage::PointerDown() {
    mIsDown = true;
    if (onStart) {
        auto callback = onStart;
        callback();
    }
}

void UIScrapeImage::OnUpdate() {
    if (!mIsDown || !mTexture) return;
    engine::Engine* engine = engine::Engine::Current();
    engine::Node* parent = GetNode()->GetParent();
    if (!engine || !parent || !parent->GetRect()) return;
    glm::vec2 local =
        Util::ScreenPointToLocal(parent->GetRect(), engine->GetService<engine::Input>().GetPointerPosition());
    Brush(static_cast<int>(local.x + mTexture->Width() * 0.5f), static_cast<int>(local.y + mTexture->Height() * 0.5f));
}

void UIScrapeImage::Brush(int x, int y) {
    if (!mTexture || !IsEnabled()) return;  // finished: nothing until Reset
    const int w = mTexture->Width(), h = mTexture->Height();
    const bool counts =
        x >= mInteraction.x && x <= mInteraction.XMax() && y >= mInteraction.y && y <= mInteraction.YMax();
    const int r2 = radius * radius;
    bool changed = false;
    for (int i = -radius; i < radius; ++i) {
        const int py = y + i;
        if (py < 0 || py >= h) continue;
        for (int j = -radius; j < radius; ++j) {
            const int px = x + j;
            if (px < 0 || px >= w || i * i + j * j > r2) continue;
            engine::Color32 p = mTexture->GetPixel(px, py);
            if (p.a == 0) continue;
            p.a = 0;
            mTexture->SetPixel(px, py, p);
            changed = true;
            if (counts) ++mChangePixels;
        }
    }
    // A brush over pixels already clear leaves the texture as it is: no upload.
    if (!changed) return;
    mTexture->Apply();
    if (mTotalPixels > 0 && percent <= static_cast<float>(mChangePixels) / static_cast<float>(mTotalPixels) &&
        onFinish) {
        auto callback = onFinish;
        SetEnabled(false);
        callback();
    }
}

}  // namespace hearth
