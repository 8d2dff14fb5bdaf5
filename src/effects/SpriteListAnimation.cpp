#include "effects/SpriteListAnimation.h"

#include "engine/Node.h"
#include "engine/Time.h"

namespace hearth {

void SpriteListAnimation::SetSpritesField(Sprites sprites) {
    m_Sprites = std::move(sprites);
    RebuildSprite();
}

void SpriteListAnimation::SetFPS(int fps) {
    m_FPS = fps;
    RebuildData();
}

void SpriteListAnimation::RebuildData() { m_FStep = m_FPS != 0 ? 1.0f / static_cast<float>(m_FPS) : 0.0f; }

void SpriteListAnimation::RebuildSprite() {
    if (FindTarget() && !m_Sprites.empty()) ShowFrame(m_Sprites[0]);
}

void SpriteListAnimation::RebuildAll() {
    RebuildData();
    RebuildSprite();
}

void SpriteListAnimation::SetSprites(Sprites sprites) {
    m_Sprites = std::move(sprites);
    RebuildData();
    RebuildSprite();
}

float SpriteListAnimation::Length() const {
    if (m_Sprites.empty() || m_FPS <= 0) return 0.0f;  // no rate, no run
    return static_cast<float>(m_Sprites.size()) * (1.0f / static_cast<float>(m_FPS));
}

void SpriteListAnimation::ShowIndex(int i) {
    if (i >= 0 && i < static_cast<int>(m_Sprites.size()) && FindTarget())
        ShowFrame(m_Sprites[static_cast<std::size_t>(i)]);
}

void SpriteListAnimation::OnUpdate() {
    if (m_Sprites.empty() || m_FPS <= 0 || !m_IsPlay) return;
    m_DeltaTime += static_cast<float>(engine::Time::DeltaTime());
    if (m_DeltaTime < m_FStep) return;
    m_DeltaTime -= m_FStep;
    if (++m_Index < static_cast<int>(m_Sprites.size())) {
        ShowIndex(m_Index);
        return;
    }
    m_Index = 0;
    m_IsPlay = m_IsLoop;
    if (m_IsLoop) {
        ShowIndex(0);
        return;
    }
    // The run is over: its last frame stays on screen.
    engine::WeakRef<engine::Node> node(GetNode());
    if (onComplete) {
        auto callback = onComplete;  // the callback may replace itself
        callback(GetNode());
    }
    if (m_IsDestroyOnFinish)
        if (engine::Node* n = node.Get()) n->Destroy();
}

}  // namespace hearth
