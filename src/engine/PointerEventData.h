#pragma once
// What the event system knows about one pointer while it delivers an event: where it is and
// was pressed, how far it moved since the last event, its button and click count, and the
// nodes it pressed, drags and hovers. One record per pointer lives in the event system and is
// handed to every handler of that pointer's events; handlers read it as it is at delivery.
// Scripts may make their own (New) to call a listener's public entry points.
//
// Units: screen pixels from the lower-left corner; times in unscaled seconds. Nodes and cameras
// are weak: a destroyed one reads as null. Shared (std::shared_ptr) so that Lua may keep one;
// main thread only.
#include <glm/vec2.hpp>
#include <memory>

#include "engine/Object.h"

namespace hearth::engine {

class Camera;
class Graphic;
class Node;

// The top-most raycast target under a pointer: empty when nothing was hit.
struct RaycastResult {
    WeakRef<Node> node;
    WeakRef<Graphic> graphic;
    glm::vec2 screenPosition{0.0f};
    int sortingOrder = 0;  // the hit canvas's order
    int depth = 0;         // draw position among all targets (higher is on top)
    bool IsValid() const { return node.Get() != nullptr; }
};

class PointerEventData : public std::enable_shared_from_this<PointerEventData> {
public:
    enum Button { LEFT = 0, RIGHT = 1, MIDDLE = 2 };

    static std::shared_ptr<PointerEventData> New() { return std::make_shared<PointerEventData>(); }

    glm::vec2 position{0.0f};
    glm::vec2 pressPosition{0.0f};
    glm::vec2 delta{0.0f};        // movement since the previous event of this pointer
    glm::vec2 scrollDelta{0.0f};  // wheel lines of a scroll event
    int button = LEFT;
    int clickCount = 0;    // presses in quick succession on one node (double tap: 2)
    double clickTime = 0;  // when the last press began
    // The mouse buttons are pointers -1 (left), -2 (right) and -3 (middle); fingers are their
    // number from 0.
    int pointerId = -1;
    bool eligibleForClick = false;  // pressed, and no drag began since
    bool dragging = false;
    bool useDragThreshold = true;  // a potential-drag handler may clear it: drags start at once
    bool used = false;             // a handler marked the event as dealt with

    WeakRef<Node> pointerEnter;     // the node hovered (hit by the last raycast)
    WeakRef<Node> pointerPress;     // the node that took the press (or would take the click)
    WeakRef<Node> rawPointerPress;  // the node hit at the press, handler or not
    WeakRef<Node> pointerClick;     // the click receiver chosen at the press
    WeakRef<Node> pointerDrag;      // the node that drags
    WeakRef<Node> lastPress;        // the press node of the previous press (click counting)
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // Cameras of the canvases hovered and pressed: null for screen-overlay canvases, whose
    // units are screen pixels.
    WeakRef<Camera> enterEventCamera;
    WeakRef<Camera> pressEventCamera;

    bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
    bool IsScrolling() const { return scrollDelta.x != 0.0f || scrollDelta.y != 0.0f; }
    void Use() { used = true; }
};

}  // namespace hearth::engine
