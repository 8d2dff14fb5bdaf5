#pragma once
// The per-frame loop: drives Lua's frame events by calling the Lua globals, when they are
// defined, each frame: FixedUpdate(fixedDeltaTime) once per fixed step of scaled time that has
// passed (at most MAX_FIXED_STEPS a frame, so a stall does not snowball), then
// Update(deltaTime, unscaledDeltaTime); and LateUpdate() at the late-update stage. Units:
// seconds. A Lua error in one of them is logged with its traceback and the frame goes on.
//
// A component on the Lua host's node, made by LuaHostComponent::StartFrameLoop and destroyed with the
// Lua state. Main thread only.
#include "engine/Component.h"

namespace hearth::lua {

class LuaState;

class LuaFrameLoop : public engine::Component {
public:
    static constexpr int MAX_FIXED_STEPS = 5;

    void SetState(LuaState* state) { mState = state; }
    LuaState* GetState() const { return mState; }

    void OnUpdate() override;
    void OnLateUpdate() override;

private:
    void CallGlobal(const char* name, int nargs, const double* args);

    LuaState* mState = nullptr;  // owned by the client component, which clears it first
    double mFixedTime = 0;       // scaled time not yet covered by fixed steps
};

}  // namespace hearth::lua
