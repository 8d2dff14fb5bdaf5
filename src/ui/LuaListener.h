#pragma once
// The Lua side of a click: onClick(node, data, event) for each click on the node; onStart(data)
// once, when the component first becomes active (at the frame's start stage, never inside Get);
// onDestroy(data) once when it is destroyed, after which every function and the data are
// released. Empty functions are skipped. Owned by its node; main thread only.
#include <any>
#include <memory>

#include "engine/Component.h"
#include "engine/EventHandlers.h"
#include "engine/PointerEventData.h"
#include "script/LuaFunction.h"
#include "ui/ListenerGet.h"

namespace hearth {

class LuaListener : public engine::Component, public engine::IPointerClickHandler {
public:
    lua::LuaFunctionPtr onStart;
    lua::LuaFunctionPtr onDestroy;
    lua::LuaFunctionPtr onClick;
    std::any data;

    static LuaListener* Get(engine::Node* node) { return ListenerGet<LuaListener>::Get(node); }
    static LuaListener* Get(engine::Transform* t) { return ListenerGet<LuaListener>::Get(t); }
    static LuaListener* Get(engine::Component* c) { return ListenerGet<LuaListener>::Get(c); }
    // The same, then `data` replaces the listener's data.
    static LuaListener* Get(engine::Node* node, std::any data);
    static LuaListener* Get(engine::Transform* t, std::any data);
    static LuaListener* Get(engine::Component* c, std::any data);

    void OnPointerClick(engine::PointerEventData& event) override;
    void OnStart() override;
    void OnDestroy() override;
};

// The event record as Lua receives it: the shared record itself when there is one, else a copy.
std::shared_ptr<engine::PointerEventData> ShareEvent(engine::PointerEventData& event);

}  // namespace hearth
