#pragma once
// A scratch-off cover: the player rubs the pixels of the node's image away with the pointer
// until `percent` of the counted area (the texture without `padding`) is cleared; onFinish is
// then called once and the component disables itself until Reset. The cover's pixels are a
// private writable copy of its sprite's texture, so the shared asset never changes; the sprite
// texture must be readable ("texture not readable: NAME" otherwise, and the cover stays inert).
//
// The brush is a disc of `radius` texture pixels: offsets -radius..radius-1 on each axis whose
// distance from the centre is at most radius. A brush counts the pixels it clears only when its
// centre lies in the counted area. One brush per frame while pressed, at the pointer mapped into
// the parent's rect (the image shows its texture at one pixel a unit, centred on its pivot).
// Ownership: a component of its node; owns its texture copy. Main thread only.
#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/EventHandlers.h"
#include "engine/Image.h"
#include "engine/Object.h"
#include "engine/Padding.h"
#include "engine/Rect.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace hearth {

class UIScrapeImage : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    engine::Padding padding;
    int radius = 10;
    float percent = 1;
    std::function<void()> onStart;
    std::function<void()> onFinish;

    void OnPointerDown(engine::PointerEventData&) override { PointerDown(); }
    void OnPointerUp(engine::PointerEventData&) override { PointerUp(); }
    void PointerDown();
    void PointerUp() { mIsDown = false; }
    // A fresh copy of the first sprite's texture: everything covered again, nothing counted.
    void Reset();
    // One brush centred on texture pixel (x, y), then the finishing check.
    void Brush(int x, int y);

    const std::shared_ptr<engine::Texture>& Cover() const { return mTexture; }
    int ChangedPixels() const { return mChangePixels; }

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::WeakRef<engine::Image> mImage;
    std::shared_ptr<engine::Sprite> mSprite;  // the first sprite, which every Reset copies
    std::shared_ptr<engine::Texture> mTexture;
    engine::Rect mInteraction;
    int mTotalPixels = 0;
    int mChangePixels = 0;
    bool mIsDown = false;
    bool mStarted = false;
};

}  // namespace hearth
