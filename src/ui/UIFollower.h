#pragma once
// Keeps its node over another: every late update its world x and y become follow's world
// position plus offset (its own z stays). Nothing while follow is unset or gone. Owned by its
// node; main thread only.
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace hearth {

class UIFollower : public engine::Component {
public:
    engine::Transform* GetFollow() const { return mFollow.Get(); }
    void SetFollow(engine::Transform* t) { mFollow = engine::WeakRef<engine::Transform>(t); }
    glm::vec3 offset{0.0f};

    void OnLateUpdate() override;

private:
    engine::WeakRef<engine::Transform> mFollow;
};

}  // namespace hearth
