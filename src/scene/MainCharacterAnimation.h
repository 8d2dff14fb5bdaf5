#pragma once
// The player's own character: walks timed by the wall clock (Util.GetTime, the frame clock in
// deterministic runs), free movement checked cell by cell through onVerify, movement and stop
// reports to Lua for synchronisation, and named trigger zones ("A_B" gives onEnterTrigger(A, B)).
// Its position drops z: a walk resets the depth the scene's sort gave the node.
// Ownership and threads: as CharacterAnimation.
#include <cstdint>
#include <functional>
#include <string>

#include "scene/CharacterAnimation.h"

namespace hearth {

class MainCharacterAnimation : public CharacterAnimation {
public:
    std::function<void(glm::vec3, glm::vec3, double, int)> onNextStep;
    std::function<void(int, glm::vec3, double)> onStopStep;
    std::function<void(std::string, std::string)> onEnterTrigger;
    std::function<void(std::string, std::string)> onExitTrigger;
    std::function<bool(glm::vec3)> onVerify;
    std::function<void()> onUpdate;
    float Tick = 0.5f;

    void OnContactBegin(engine::Component* other) override;
    void OnContactEnd(engine::Component* other) override;
    void OnUpdate() override;
    glm::vec3 GetPosition() const override { return m_Position; }
    void SetPosition(glm::vec3 position) override;
    void MoveTo(glm::vec3 target, float speed) override;
    void MoveDirect(glm::vec3 direction, float speed);
    void StopDirect();
    void Stop() override;

    bool IsDirect() const { return m_IsDirect; }

private:
    void SendStop();
    void SendWalk();
    void SendFree();
    void NamedZone(engine::Component* other, bool enter);
    bool Verify(glm::vec3 point);

    glm::vec3 m_Offset{0.8f, 0.8f, 0.0f};
    float m_NextTick = 0;
    bool m_IsStart = false;
    bool m_IsDirect = false;
    glm::vec3 m_Position{0.0f};
    std::int64_t m_LastTime = 0;
};

}  // namespace hearth
