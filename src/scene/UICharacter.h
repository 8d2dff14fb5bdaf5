#pragma once
// A character inside a UI view: a sprite-sequence body on a UI image that walks straight to points of its
// panel (local UI units) and faces its direction of travel. Time left over at an arrival is spent
// on the first frame of the next move, so legs chained from onFinish keep an even pace.
// Timing: the unscaled frame time. Ownership: a component; anim and character are weak.
#include <functional>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Object.h"

namespace hearth {

namespace engine {
class SpriteSequence;
class Transform;
}  // namespace engine
class CharacterData;

class UICharacter : public engine::Component {
public:
    enum Status : int { Down = 0, Left = 1, Right = 2, Up = 3 };

    engine::WeakRef<engine::SpriteSequence> anim;
    engine::WeakRef<CharacterData> character;
    int status = Down;
    std::function<void()> onFinish;

    void InitData(CharacterData* data);
    static int CalculateStatus(glm::vec3 direction);
    void SetStatus(int facing);

    void OnCreate() override;
    void OnUpdate() override;
    virtual void UpdateFrame(float deltaTime);
    virtual void FinishMove();
    virtual void MoveTo(glm::vec3 target, float speed);
    virtual void Stop() { m_IsMoving = false; }
    bool IsMoving() const { return m_IsMoving; }
    int GetDirection() const { return status; }
    void SetDirection(int facing) { SetStatus(facing); }

private:
    void ShowFrames();
    engine::Transform* m_Trans = nullptr;
    glm::vec3 m_MoveSpeed{0.0f};
    glm::vec3 m_MoveTarget{0.0f};
    float m_SmoothTime = 0;
    float m_MoveTime = 0;
    bool m_IsMoving = false;
};

}  // namespace hearth
