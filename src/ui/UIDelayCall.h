#pragma once
// A delayed Lua call: every frame delayTime goes down by the unscaled frame time; once it is 0
// or less the component disables itself and calls onFinish(data). Enabling it again (with a new
// delayTime) starts another count. Get has the listeners' attach-or-get shapes. The function and
// the data are released when the component is destroyed. Owned by its node; main thread only.
#include <any>

#include "engine/Component.h"
#include "script/LuaFunction.h"
#include "ui/ListenerGet.h"

namespace hearth {

class UIDelayCall : public engine::Component {
public:
    lua::LuaFunctionPtr onFinish;
    float delayTime = 0;  // seconds, unscaled
    std::any data;

    static UIDelayCall* Get(engine::Node* node) { return ListenerGet<UIDelayCall>::Get(node); }
    static UIDelayCall* Get(engine::Transform* t) { return ListenerGet<UIDelayCall>::Get(t); }
    static UIDelayCall* Get(engine::Component* c) { return ListenerGet<UIDelayCall>::Get(c); }

    void OnUpdate() override;
    void OnDestroy() override;
};

}  // namespace hearth
