#include <string>

#include "effects/UIImageAnimation.h"
#include "effects/UITextAnimation.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Time.h"
#include "engine/UIRect.h"

namespace hearth {

// ---- UIImageAnimation ----------------------------------------------------------------------------

void UIImageAnimation::SetTexture(std::shared_ptr<engine::Texture> texture) {
    m_Texture = std::move(texture);
    RebuildTexture();
}

void UIImageAnimation::SetHCount(int count) {
    m_HCount = count;
    CheckCounts();
    RebuildAll();
}

void UIImageAnimation::SetVCount(int count) {
    m_VCount = count;
    CheckCounts();
    RebuildAll();
}

void UIImageAnimation::SetFPS(int fps) {
    m_FPS = fps;
    RebuildData();
}

void UIImageAnimation::SetDir(int dir) {
    m_Direction = dir;
    RebuildRect();
}

void UIImageAnimation::CheckCounts() {
    if (!CountsValid())
        engine::Log::Warn("UIImageAnimation: hCount and vCount must be at least 1 (hCount " + std::to_string(m_HCount) +
                          ", vCount " + std::to_string(m_VCount) + "); the sheet does not step");
}

void UIImageAnimation::RebuildData() {
    m_HStep = m_HCount >= 1 ? 1.0f / static_cast<float>(m_HCount) : 0.0f;
    m_VStep = m_VCount >= 1 ? 1.0f / static_cast<float>(m_VCount) : 0.0f;
    m_FStep = m_FPS > 0 ? 1.0f / static_cast<float>(m_FPS) : 0.0f;
}

bool UIImageAnimation::FindTarget() {
    if (!m_Image && GetNode()) {
        m_Image = GetNode()->Get<engine::RawImage>();
        if (m_Image) m_UVRect = m_Image->GetUVRect();
    }
    return static_cast<bool>(m_Image);
}

void UIImageAnimation::RebuildRect() {
    FindTarget();
    m_Index = 0;
    m_DeltaTime = 0;
    m_UVRect = engine::Rect{0.0f, m_VStep * static_cast<float>(m_Direction), m_HStep, m_VStep};
    if (m_Image) m_Image->SetUVRect(m_UVRect);
}

void UIImageAnimation::RebuildTexture() {
    if (!FindTarget()) return;
    m_Image->SetTexture(m_Texture);
    if (!m_Texture || !CountsValid()) return;
    int w = m_Texture->Width(), h = m_Texture->Height();
    if ((w % m_HCount != 0 || h % m_VCount != 0) && m_WarnedSheet != m_Texture.get()) {
        m_WarnedSheet = m_Texture.get();
        engine::Log::Warn("UIImageAnimation: sheet " + m_Texture->GetName() + " of " + std::to_string(w) + "x" +
                          std::to_string(h) + " does not divide into " + std::to_string(m_HCount) + "x" +
                          std::to_string(m_VCount) + " frames; frames are " + std::to_string(w / m_HCount) + "x" +
                          std::to_string(h / m_VCount) + " pixels");
    }
    if (engine::UIRect* rect = GetNode()->GetRect()) {
        rect->SetSizeWithCurrentAnchors(0, static_cast<float>(w / m_HCount));
        rect->SetSizeWithCurrentAnchors(1, static_cast<float>(h / m_VCount));
    }
    m_Index = 0;
    ShowFrame(0);
}

void UIImageAnimation::RebuildAll() {
    RebuildData();
    RebuildRect();
    RebuildTexture();
}

void UIImageAnimation::ShowFrame(int i) {
    m_UVRect.x = m_HStep * static_cast<float>(i);
    if (m_Image) m_Image->SetUVRect(m_UVRect);
}

void UIImageAnimation::OnStart() {
    if (!FindTarget() && !m_MissingLogged) {
        m_MissingLogged = true;
        engine::Log::Error("UIImageAnimation on " + GetNode()->GetName() + ": Missing RawImage component");
    }
    RebuildAll();
}

void UIImageAnimation::OnUpdate() {
    if (!m_Texture || m_FPS <= 0 || !m_IsPlay || !CountsValid() || !m_Image) return;
    m_DeltaTime += static_cast<float>(engine::Time::DeltaTime());
    if (m_DeltaTime < m_FStep) return;
    m_DeltaTime -= m_FStep;
    if (++m_Index < m_HCount) {
        ShowFrame(m_Index);
        return;
    }
    // A run has ended.
    if (m_Loop > 0) --m_Loop;
    if (m_Loop != 0) {
        m_Index = 0;
        ShowFrame(0);
        return;
    }
    m_IsPlay = false;  // the last frame stays
    if (onComplete) {
        auto callback = onComplete;  // the callback may replace itself
        callback();
    }
}

// ---- UITextAnimation -----------------------------------------------------------------------------

namespace {

int CodePoints(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// The bytes of the first `n` code points of s.
std::string FirstCodePoints(const std::string& s, int n) {
    std::size_t i = 0;
    for (int seen = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == n) break;
    }
    return s.substr(0, i);
}

}  // namespace

void UITextAnimation::OnStart() {
    mText = GetNode()->Get<engine::Text>();
    if (!mText) {
        engine::Log::Error("UITextAnimation on " + GetNode()->GetName() + ": Missing Text component");
        return;
    }
    mBackup = mText->GetText();
    mLength = CodePoints(mBackup);
    if (count <= 0) count = mLength;
    if (count > mLength) {
        engine::Log::Warn("UITextAnimation on " + GetNode()->GetName() + ": count " + std::to_string(count) +
                          " is more than the text's " + std::to_string(mLength) + " characters; using " +
                          std::to_string(mLength));
        count = mLength;
    }
}

void UITextAnimation::OnUpdate() {
    if (!mText) return;
    mDeltaTime += static_cast<float>(engine::Time::DeltaTime());
    if (mDeltaTime < time) return;
    mDeltaTime -= time;
    // Lua may change count while running; keep it within the text.
    if (count < 0 || count > mLength) count = mLength;
    mIndex = (mIndex + 1) % (count + 1);
    mText->SetText(FirstCodePoints(mBackup, mLength - count + mIndex));
}

}  // namespace hearth
