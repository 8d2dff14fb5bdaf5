#pragma once
// A list of sprites shown one after another on the UI image of its node (the body of a UI
// character). With isSnap the image takes each frame's native size. Play starts over from frame
// 0. Stepping rules: SpriteListAnimation.h.
#include "effects/SpriteListAnimation.h"
#include "engine/Image.h"
#include "engine/Object.h"

namespace hearth {

class UISpriteAnimation : public SpriteListAnimation {
public:
    void Play() override {
        m_Index = 0;
        m_IsPlay = true;
    }
    engine::Image* GetImage() const { return m_Image.Get(); }

protected:
    bool FindTarget() override;
    void ShowFrame(const std::shared_ptr<engine::Sprite>& sprite) override;

private:
    engine::WeakRef<engine::Image> m_Image;
};

}  // namespace hearth
