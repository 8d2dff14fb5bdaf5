#include "engine/CanvasScaler.h"

#include <cmath>

#include "engine/AppFacts.h"
#include "engine/Canvas.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth::engine {

void CanvasScaler::SetReferenceResolution(glm::vec2 resolution) {
    if (!(resolution.x > 0.0f) || !(resolution.y > 0.0f)) {
        Log::Error("CanvasScaler: the reference resolution must be positive");
        return;
    }
    mReferenceResolution = resolution;
    Refresh();
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
    mMatch = match > 1.0f ? 1.0f : (match > 0.0f ? match : 0.0f);
    Refresh();
}

float CanvasScaler::ScaleFor(glm::vec2 screen, glm::vec2 reference, float match) {
    // The two ends are exact divisions, so a screen of the reference shape gives the reference
    // size back exactly; only blends go through logarithms.
    float byWidth = screen.x / reference.x;
    float byHeight = screen.y / reference.y;
    if (match <= 0.0f) return byWidth;
    if (match >= 1.0f) return byHeight;
    float log2 = std::log2(byWidth) * (1.0f - match) + std::log2(byHeight) * match;
    return std::exp2(log2);
}

void CanvasScaler::Refresh() {
    Node* node = GetNode();
    if (!node || !IsActiveAndEnabled()) return;
    UIRect* rect = node->GetRect();
    if (!rect || Canvas::Of(node->GetParent())) return;
    const AppFacts& facts = AppFacts::Shared();
    glm::vec2 screen(static_cast<float>(facts.ScreenWidth()), static_cast<float>(facts.ScreenHeight()));
    if (!(screen.x > 0.0f) || !(screen.y > 0.0f)) return;

    float scale = ScaleFor(screen, mReferenceResolution, mMatch);
    mScaleFactor = scale;
    rect->SetLocalScale(glm::vec3(scale));
    // The root has no parent rect: its size is its size delta, its position its anchored one.
    rect->SetSizeDelta(screen / scale);
    rect->SetAnchoredPosition(screen * rect->GetPivot());
}

}  // namespace hearth::engine
