#pragma once
// A sprite sheet cut into hCount × vCount frames, one row of it (`dir`, counted from the bottom
// of the texture) played left to right on the raw UI image of its node. At most one frame per
// engine frame; the remainder of the gathered time carries over. `times` counts the runs left:
// -1 plays forever, 0 and 1 play one run, n plays n runs; when the last run ends the last frame
// stays and onComplete is called. Frame time: the scaled frame time, seconds.
//
// Bad settings never divide by zero: fps ≤ 0 or a count below 1 stops the stepping (a count
// below 1 is logged once per setting).
// Ownership: a component of its node; the texture is shared. Main thread only.
#include <functional>
#include <memory>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/RawImage.h"
#include "engine/Rect.h"
#include "engine/Texture.h"

namespace hearth {

class UIImageAnimation : public engine::Component {
public:
    std::function<void()> onComplete;

    const std::shared_ptr<engine::Texture>& GetTexture() const { return m_Texture; }
    void SetTexture(std::shared_ptr<engine::Texture> texture);  // and RebuildTexture
    int GetHCount() const { return m_HCount; }
    void SetHCount(int count);  // and RebuildAll
    int GetVCount() const { return m_VCount; }
    void SetVCount(int count);  // and RebuildAll
    int GetFPS() const { return m_FPS; }
    void SetFPS(int fps);  // and RebuildData
    int GetDir() const { return m_Direction; }
    void SetDir(int dir);  // and RebuildRect
    int m_Loop = -1;       // `times`: runs left, -1 endless
    bool m_IsPlay = true;

    void RebuildData();
    void RebuildRect();
    void RebuildTexture();
    void RebuildAll();
    void Play() {
        m_IsPlay = true;
        m_Index = 0;
    }
    void Stop() { m_IsPlay = false; }

    int FrameIndex() const { return m_Index; }
    const engine::Rect& UVRect() const { return m_UVRect; }

    void OnStart() override;
    void OnUpdate() override;

private:
    bool FindTarget();
    bool CountsValid() const { return m_HCount >= 1 && m_VCount >= 1; }
    void CheckCounts();
    void ShowFrame(int i);

    std::shared_ptr<engine::Texture> m_Texture;
    int m_HCount = 1;
    int m_VCount = 1;
    int m_FPS = 8;
    int m_Direction = 0;
    float m_DeltaTime = 0;
    float m_HStep = 1;
    float m_VStep = 1;
    float m_FStep = 1.0f / 8;
    int m_Index = 0;
    engine::WeakRef<engine::RawImage> m_Image;
    engine::Rect m_UVRect{0, 0, 1, 1};
    // The sheet whose uneven size was last reported, so a rebuild warns once, not every time.
    const engine::Texture* m_WarnedSheet = nullptr;
    bool m_MissingLogged = false;
};

}  // namespace hearth
