#pragma once
// A character of the tile-map scene: straight moves in the scene root's local space (units of
// grid cells, y up) with an arrival callback, the facing taken from the direction of travel,
// transparency zones and a blink. The body is a sprite sequence on a node with a sprite renderer
// (the body renderer), the shadow a sprite renderer, the frames come from CharacterData.
//
// Timing: the unscaled frame time. Callbacks run on the main thread from inside the frame.
// Ownership: a component of its node; anim, shadow and character are weak references to
// components of the template. Main thread only.
#include <functional>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Object.h"

namespace hearth {

namespace engine {
class SpriteRenderer;
class SpriteSequence;
class Transform;
}  // namespace engine
class CharacterData;

class CharacterAnimation : public engine::Component {
public:
    // The facing is also the row of the character's sprite sheet.
    enum Status : int { Down = 0, Left = 1, Right = 2, Up = 3, None = 4 };

    // The facing and the walk first: every frame reads them (a follower its leader's facing),
    // and close after the component's header they add one cache line (two at most) to what a
    // crowd's frame touches.
    int status = None;

protected:
    glm::vec3 m_MoveSpeed{0.0f};
    float m_MoveTime = 0;
    bool m_IsMoving = false;
    glm::vec3 m_MoveTarget{0.0f};

public:
    engine::WeakRef<engine::SpriteSequence> anim;  // its node's sprite renderer is the body
    engine::WeakRef<engine::SpriteRenderer> shadow;
    engine::WeakRef<CharacterData> character;
    std::function<void()> onFinish;

    void InitData(CharacterData* data);
    static int CalculateStatus(glm::vec3 direction);
    // Gives the body the facing's frames when the facing changes; throws for a facing without
    // frames.
    void SetStatus(int facing);
    void SetAlpha(float alpha);
    void Fade();
    engine::SpriteRenderer* Body() const;

    void OnCreate() override;
    void OnContactBegin(engine::Component* other) override;
    void OnContactEnd(engine::Component* other) override;
    void OnUpdate() override;
    virtual void UpdateFrame(float deltaTime);
    virtual void FinishMove();
    virtual glm::vec3 GetPosition() const;
    virtual void SetPosition(glm::vec3 position);
    virtual int GetDirection() const { return status; }
    virtual void SetDirection(int facing) { SetStatus(facing); }
    virtual void MoveTo(glm::vec3 target, float speed);
    virtual void Stop() { m_IsMoving = false; }

    bool IsMoving() const { return m_IsMoving; }
    glm::vec3 MoveTarget() const { return m_MoveTarget; }

protected:
    engine::Transform* m_Trans = nullptr;
};

}  // namespace hearth
