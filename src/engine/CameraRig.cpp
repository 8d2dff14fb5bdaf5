#include "engine/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/Node.h"
#include "engine/Physics2D.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace hearth::engine {

void VirtualCamera::SetFollow(Transform* target) {
    mFollow = target;
    mSnap = true;
}

glm::vec2 VirtualCamera::Confine(glm::vec2 center, float& size, float aspect, const Rect& box) {
    if (box.width <= 0 || box.height <= 0) return center;
    size = std::min({size, box.height * 0.5f, box.width * 0.5f / aspect});
    glm::vec2 half(size * aspect, size);
    glm::vec2 lo = box.Min() + half, hi = box.Max() - half;
    return {lo.x <= hi.x ? std::clamp(center.x, lo.x, hi.x) : box.Center().x,
            lo.y <= hi.y ? std::clamp(center.y, lo.y, hi.y) : box.Center().y};
}

void VirtualCamera::OnLateUpdate() {
    Camera* camera = Camera::Main();
    Transform* target = mFollow.Get();
    if (!camera) return;
    Transform* ct = camera->GetTransform();
    glm::vec3 now = ct->GetPosition();
    glm::vec2 goal = target ? glm::vec2(target->GetPosition()) : glm::vec2(now);
    const AppFacts& facts = AppFacts::Shared();
    float aspect = facts.ScreenWidth() > 0 && facts.ScreenHeight() > 0
                       ? float(facts.ScreenWidth()) / float(facts.ScreenHeight())
                       : 720.0f / 1280.0f;
    float size = orthographicSize;
    CameraConfiner* confiner = GetNode()->Get<CameraConfiner>();
    Collider2D* shape = confiner && confiner->IsActiveAndEnabled() ? confiner->GetBoundingShape() : nullptr;
    Rect box = shape ? shape->GetBounds() : Rect{};
    goal = Confine(goal, size, aspect, box);
    glm::vec2 at = goal;
    if (!mSnap && damping > 0) {
        // Exponential easing: the same path whatever the frame rate.
        float k = 1.0f - std::exp(-static_cast<float>(Time::DeltaTime()) / damping);
        at = glm::vec2(now) + (goal - glm::vec2(now)) * k;
        at = Confine(at, size, aspect, box);
    }
    mSnap = target == nullptr;
    ct->SetPosition({at.x, at.y, now.z});
    camera->orthographicSize = size;
    GetTransform()->SetPosition({at.x, at.y, GetTransform()->GetPosition().z});
}

}  // namespace hearth::engine
