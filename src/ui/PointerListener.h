#pragma once
// The Lua side of presses: PointerDown(node, event, data) when a pointer goes down on the node,
// PointerUp(node, event, data) when it is released. Empty functions are skipped; both are
// released when the component is destroyed. Owned by its node; main thread only.
#include <any>

#include "engine/Component.h"
#include "engine/EventHandlers.h"
#include "script/LuaFunction.h"
#include "ui/ListenerGet.h"

namespace hearth {

class PointerListener : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
public:
    lua::LuaFunctionPtr PointerDown;
    lua::LuaFunctionPtr PointerUp;
    std::any data;

    static PointerListener* Get(engine::Node* node) { return ListenerGet<PointerListener>::Get(node); }
    static PointerListener* Get(engine::Transform* t) { return ListenerGet<PointerListener>::Get(t); }
    static PointerListener* Get(engine::Component* c) { return ListenerGet<PointerListener>::Get(c); }
    static PointerListener* Get(engine::Node* node, std::any data);
    static PointerListener* Get(engine::Transform* t, std::any data);
    static PointerListener* Get(engine::Component* c, std::any data);

    void OnPointerDown(engine::PointerEventData& event) override;
    void OnPointerUp(engine::PointerEventData& event) override;
    void OnDestroy() override;
};

}  // namespace hearth
