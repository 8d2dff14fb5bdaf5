#pragma once
// Another player's character: walks a given list of points (the first included), one straight
// leg after another, then calls onFinish. Timing: the unscaled frame time.
#include <vector>

#include "scene/CharacterAnimation.h"

namespace hearth {

class PlayerCharacterAnimation : public CharacterAnimation {
public:
    void MovePath(std::vector<glm::vec3> path, float speed);
    void FinishMove() override;

private:
    std::vector<glm::vec3> mPath;
    int mIndex = 0;
    float mSpeed = 0;
};

}  // namespace hearth
