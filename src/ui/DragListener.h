#pragma once
// The Lua side of dragging: onBeginDrag(node, event), onDrag(node, event, local position) on
// every movement, onEndDrag(node, event), and onDrop(node, event) when a drag ends over the
// node. The local position is the pointer in the coordinates of the node's parent rect, which is
// cached at the first drag movement for the component's lifetime; it is converted through the
// event's enter camera, and when the conversion fails (the parent is no UI rect or is gone, the
// pointer is off its plane) the previous position is passed again ((0, 0) at first). Empty
// functions are skipped; all four are released when the component is destroyed. Owned by its
// node; main thread only.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/EventHandlers.h"
#include "engine/UIRect.h"
#include "script/LuaFunction.h"
#include "ui/ListenerGet.h"

namespace hearth {

class DragListener : public engine::Component,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IDropHandler {
public:
    lua::LuaFunctionPtr onBeginDrag;
    lua::LuaFunctionPtr onDrag;
    lua::LuaFunctionPtr onEndDrag;
    lua::LuaFunctionPtr onDrop;

    static DragListener* Get(engine::Node* node) { return ListenerGet<DragListener>::Get(node); }
    static DragListener* Get(engine::Transform* t) { return ListenerGet<DragListener>::Get(t); }
    static DragListener* Get(engine::Component* c) { return ListenerGet<DragListener>::Get(c); }

    void OnBeginDrag(engine::PointerEventData& event) override;
    void OnDrag(engine::PointerEventData& event) override;
    void OnEndDrag(engine::PointerEventData& event) override;
    void OnDrop(engine::PointerEventData& event) override;
    void OnDestroy() override;

    glm::vec2 GetLastPosition() const { return pos; }

private:
    engine::WeakRef<engine::UIRect> parent;  // cached at the first drag movement
    bool mParentTaken = false;
    glm::vec2 pos{0.0f};
};

}  // namespace hearth
