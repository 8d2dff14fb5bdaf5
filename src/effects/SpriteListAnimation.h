#pragma once
// The stepping shared by the two sprite-list animations (UISpriteAnimation on a UI image,
// UISpriteRenderAnimation on a sprite renderer): a list of frames shown one after another at
// `fps`, at most one frame per engine frame, the remainder of the gathered time carried over.
// A non-looping run ends on its last frame, calls onComplete with the node and destroys the node
// when isDestroyOnFinish. Frame time: the scaled frame time.
//
// Ownership: a component of its node; the sprites are shared. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "engine/SpriteSequence.h"

namespace hearth {

class SpriteListAnimation : public engine::SpriteSequence {
public:
    // The flags and the stepping state first: every frame reads them, and close after the
    // component's header they add one cache line (two at most) to what a crowd's frame touches.
    bool m_IsPlay = true;
    bool m_IsLoop = true;
    bool m_IsSnap = true;
    bool m_IsDestroyOnFinish = false;

protected:
    int m_FPS = 8;
    float m_DeltaTime = 0;
    float m_FStep = 1.0f / 8;
    int m_Index = 0;
    Sprites m_Sprites;

public:
    std::function<void(engine::Node*)> onComplete;

    const Sprites& GetSprites() const { return m_Sprites; }
    // Stores the list and shows frame 0 (the frame number stays).
    void SetSpritesField(Sprites sprites);
    int GetFPS() const { return m_FPS; }
    void SetFPS(int fps);

    void RebuildData();
    void RebuildSprite();
    void RebuildAll();
    // A new list (a new facing): the frame number and the gathered time go on as they were.
    void SetSprites(Sprites sprites) override;
    virtual void Play() = 0;
    void Stop() { m_IsPlay = false; }
    float Length() const;
    int FrameIndex() const { return m_Index; }

    void OnStart() override { RebuildAll(); }
    void OnUpdate() override;

protected:
    // Finds the target on the node if not yet known; false when there is none.
    virtual bool FindTarget() = 0;
    virtual void ShowFrame(const std::shared_ptr<engine::Sprite>& sprite) = 0;
    void ShowIndex(int i);
};

}  // namespace hearth
