#pragma once
// A companion that trails a leader: every frame it heads for the point `distance` behind the
// leader (opposite its facing) at `speed`, facing its way, and stops within 0.1 of it.
// Timing: the scaled frame time. Ownership: a component; the leader is a weak reference.
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Object.h"

namespace hearth {

namespace engine {
class Transform;
}
class CharacterAnimation;

class CharacterFollower : public engine::Component {
public:
    engine::WeakRef<CharacterAnimation> leader;
    float distance = 1.0f;
    float speed = 5.0f;

    void OnStart() override;
    void OnUpdate() override;
    bool IsMoving() const { return mIsMoving; }
    // The point the follower heads for.
    glm::vec3 TargetPoint() const;

private:
    glm::vec3 PointBehind(const CharacterAnimation& leader) const;

    engine::Transform* mTrans = nullptr;
    engine::WeakRef<CharacterAnimation> mAnim;
    glm::vec3 mMoveSpeed{0.0f};
    glm::vec3 mMoveTarget{0.0f};
    float mMoveTime = 0;
    bool mIsMoving = false;
};

}  // namespace hearth
