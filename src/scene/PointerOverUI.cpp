#include "scene/PointerOverUI.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Graphic.h"
#include "engine/GraphicRaycaster.h"
#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth {
namespace {

// UI world space is screen pixels (the root canvas lies over the screen).
bool Hit(const engine::Node* node, glm::vec2 p, bool underRaycaster) {
    if (!node->IsActiveInHierarchy()) return false;
    bool raycast = underRaycaster;
    for (auto& c : node->GetComponents())
        if (c->IsActiveAndEnabled() && dynamic_cast<engine::GraphicRaycaster*>(c.get())) raycast = true;
    if (raycast && node->IsUI())
        for (auto& c : node->GetComponents()) {
            auto* g = dynamic_cast<engine::Graphic*>(c.get());
            if (!g || !g->IsActiveAndEnabled() || !g->GetRaycastTarget()) continue;
            auto corners = node->GetRect()->GetWorldCorners();
            float x0 = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
            float x1 = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
            float y0 = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
            float y1 = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
            if (p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1) return true;
        }
    for (std::size_t i = 0; i < node->GetChildCount(); ++i)
        if (Hit(node->GetChild(i), p, raycast)) return true;
    return false;
}

} // namespace

bool IsPointerOverUI(glm::vec2 screenPoint) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) return false;
    for (auto* roots : {&engine->GetRoots(), &engine->GetKeptRoots()})
        for (auto& root : *roots)
            if (Hit(root.get(), screenPoint, false)) return true;
    return false;
}

} // namespace hearth
