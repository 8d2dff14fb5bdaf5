/*
 * Moves a character in a straight line to a target in local space and shows the sprite frames for
 * the direction it faces. MoveTo sets target, velocity and remaining time; UpdateFrame uses them
 * up frame by frame and calls onFinish on arrival, from where the next MoveTo can follow.
 */
#include "scene/UICharacter.h"

#include <glm/geometric.hpp>
#include <stdexcept>

#include "engine/Node.h"
#include "engine/SpriteSequence.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "scene/CharacterData.h"

namespace hearth {

void UICharacter::OnCreate() {
    m_Trans = GetTransform();
    InitData(character.Get());
}

void UICharacter::InitData(CharacterData* data) {
    character = data;
    if (data) ShowFrames();
}

void UICharacter::ShowFrames() {
    CharacterData* data = character.Get();
    if (!data) throw std::runtime_error("UICharacter.SetStatus: the character has no CharacterData");
    const auto& frames = data->GetSprites(status);
    if (engine::SpriteSequence* body = anim.Get()) body->SetSprites(frames);
}

// Expects a unit vector and tests x first, so a diagonal such as (0.71, 0.71) faces Right, while
// (0.4, 0.92) faces Up. A zero vector gives Down.
int UICharacter::CalculateStatus(glm::vec3 d) {
    if (d.x > 0.5f) return Right;
    if (d.x < -0.5f) return Left;
    if (d.y > 0.5f) return Up;
    return Down;
}

void UICharacter::SetStatus(int facing) {
    if (facing == status) return;
    status = facing;
    ShowFrames();
}

void UICharacter::OnUpdate() { UpdateFrame(static_cast<float>(engine::Time::UnscaledDeltaTime())); }

void UICharacter::UpdateFrame(float dt) {
    if (!m_IsMoving) return;
    if (m_SmoothTime > 0) {
        dt += m_SmoothTime;
        m_SmoothTime = 0;
    }
    m_MoveTime -= dt;
    if (m_MoveTime <= 0) {
        // Time past the arrival is carried over: with 0.05 s left and a frame of 0.08 s, the next
        // leg's first step gains 0.03 s, so chained legs keep their pace.
        m_SmoothTime = -m_MoveTime;
        m_Trans->SetLocalPosition(m_MoveTarget);
        // Cleared before FinishMove, since the callback may start a new walk that sets it again.
        m_IsMoving = false;
        FinishMove();
        return;
    }
    m_Trans->SetLocalPosition(m_Trans->GetLocalPosition() + m_MoveSpeed * dt);
}

void UICharacter::FinishMove() {
    if (onFinish) {
        // The copy keeps the function alive if the callback replaces onFinish while running.
        auto callback = onFinish;
        callback();
    }
}

void UICharacter::MoveTo(glm::vec3 target, float speed) {
    glm::vec3 at = GetTransform()->GetLocalPosition();
    glm::vec3 from(at.x, at.y, 0.0f);
    float d = glm::length(target - from);
    if (!(d > 0)) {
        FinishMove();
        return;
    }
    glm::vec3 dir = glm::normalize(target - from);
    SetStatus(CalculateStatus(dir));
    m_MoveTarget = target;
    m_MoveSpeed = dir * speed;
    m_MoveTime = d / speed;
    m_IsMoving = true;
}

}  // namespace hearth
