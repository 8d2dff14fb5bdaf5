#pragma once
// The Lua side of standard widgets. When the component first becomes active (the frame's start
// stage, never inside Get) it wires itself to the first of these on its own node, and to no
// other: an input field (text changes to onChange(text, data) if onChange is set at that
// moment, end of editing to onSubmit(text, data) if onSubmit is set then; later functions are
// not wired), else a slider (onChange(value, data)), a toggle (onChange(isOn, data)), a scroll
// view (onChange(normalized position, data)) or a drop-down (onChange(index, data)); for these
// four the routing is made either way and each event calls onChange if it is set at the time.
// Released (functions and data) when destroyed. Owned by its node; main thread only.
#include <any>
#include <functional>

#include "engine/Component.h"
#include "script/LuaFunction.h"
#include "ui/ListenerGet.h"

namespace hearth {

class UIListener : public engine::Component {
public:
    lua::LuaFunctionPtr onChange;
    lua::LuaFunctionPtr onSubmit;
    std::any data;

    static UIListener* Get(engine::Node* node) { return ListenerGet<UIListener>::Get(node); }
    static UIListener* Get(engine::Transform* t) { return ListenerGet<UIListener>::Get(t); }
    static UIListener* Get(engine::Component* c) { return ListenerGet<UIListener>::Get(c); }
    static UIListener* Get(engine::Node* node, std::any data);
    static UIListener* Get(engine::Transform* t, std::any data);
    static UIListener* Get(engine::Component* c, std::any data);

    void OnStart() override;
    void OnDestroy() override;

private:
    std::function<void()> mUnwire;
};

}  // namespace hearth
