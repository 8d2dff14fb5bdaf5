#pragma once
// The event system: turns the pointer events the input service applied this frame into UI
// events on nodes. It runs at the pointer-event stage of the frame (after input, before any
// OnStart or OnUpdate), one pointer event at a time in the order received. The first enabled
// EventSystem component is the current one; the others wait.
//
// Targets. A raycast target is an active, enabled Graphic with raycastTarget set, under a
// canvas layer (a root canvas or one that overrides sorting) whose node carries an enabled
// GraphicRaycaster, not under a CanvasGroup that stops blocking raycasts, and with the point
// inside its rect and inside the rect of every enabled Mask above it (a target clipped away
// receives nothing). The top-most one wins: layers by sorting order (equal orders in hierarchy
// order), inside a layer the later in hierarchy order (children over parents, later siblings
// over earlier). The target list is kept and built again only when the scene revision moves on
// or a canvas order changes.
//
// Delivery. An event goes to the nearest node, from the target up through its ancestors, that
// has an enabled component handling it, and there to every enabled component that handles it,
// in component order. Per pointer:
//   enter/exit   the hovered chain changes (a finger hovers only while down);
//   press        PointerDown to the nearest down handler; the click receiver (the nearest click
//                handler) and the drag receiver (nearest drag handler, which gets
//                InitializePotentialDrag) are fixed now; selection moves to the nearest select
//                handler (nothing selected when there is none);
//   move         once the pointer is further than the drag threshold from the press position
//                (or at once without the threshold): BeginDrag, then Drag on every movement;
//   release      PointerUp to the press node; Click when the release resolves to the same
//                click receiver and no drag began; Drop to the nearest drop handler under the
//                pointer and EndDrag to the dragging node when a drag began;
//   wheel        Scroll to the nearest scroll handler under the pointer.
// The selected node gets OnUpdateSelected every frame after the pointer events.
//
// A handler that throws is logged and delivery goes on; nothing is delivered to a node or
// component destroyed meanwhile (a handler may destroy its own node).
//
// The drag threshold is the field pixelDragThreshold (10) in canvas units at the reference
// resolution, i.e. scaled by the root canvas's scale factor into screen pixels.
//
// Ownership: a component of a scene node (scene 0 has one on "EventSystem"); pointer records are
// shared with handlers that keep them. Main thread only.
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/InputEvent.h"
#include "engine/PointerEventData.h"
#include "engine/Rect.h"

namespace hearth::engine {

class Graphic;
class Canvas;

class EventSystem : public Component {
public:
    static constexpr int DEFAULT_DRAG_THRESHOLD = 10;
    // Presses closer together than this (seconds, unscaled) on one node count as one series.
    static constexpr double MULTI_CLICK_TIME = 0.3;

    EventSystem();
    ~EventSystem() override;

    // The first enabled event system, or null.
    static EventSystem* Current();

    int pixelDragThreshold = DEFAULT_DRAG_THRESHOLD;
    // The threshold in screen pixels: pixelDragThreshold times the root canvas's scale.
    float GetDragThreshold() const;

    // Whether the pointer (the primary one: the mouse's left button or finger 0) hovers a
    // raycast target, as of its last event.
    bool IsPointerOverUI() const;
    bool IsPointerOverUI(int pointerId) const;
    // The record of a pointer, null when it never had an event.
    std::shared_ptr<PointerEventData> GetPointer(int pointerId) const;

    // The top-most raycast target at a screen point (empty when none).
    RaycastResult Raycast(glm::vec2 screen);
    // Every target at the point, top-most first.
    void RaycastAll(glm::vec2 screen, std::vector<RaycastResult>& out);

    Node* GetSelected() const { return mSelected.Get(); }
    // Moves the selection: OnDeselect on the old node's handlers, OnSelect on the new one's.
    void SetSelected(Node* node);

    // Delivers one input event now (the frame's pointer stage does this for every event).
    void Process(const InputEvent& event);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Target {
        Graphic* graphic;
        Node* node;
        Rect bounds;        // world (screen) bounds of the rect
        Rect clip;          // world bounds of the masks above, when clipped
        glm::mat4 inverse;  // world to local, for targets that are not axis-aligned
        Rect local;
        int order;
        int depth;
        bool axisAligned;
        bool clipped;
    };
    struct Layer {
        Canvas* canvas;
        int order;
        bool overrideSorting;
    };

    void Frame();
    bool TargetsCurrent() const;
    void BuildTargets();
    std::shared_ptr<PointerEventData> PointerFor(const InputEvent& event);
    void UpdateHover(PointerEventData& data, Node* now);
    void Press(PointerEventData& data);
    void Move(PointerEventData& data);
    void Release(PointerEventData& data);
    void Scroll(PointerEventData& data);

    int mHook = 0;
    std::map<int, std::shared_ptr<PointerEventData>> mPointers;
    std::map<int, std::vector<WeakRef<Node>>> mHovered;  // per pointer: the hovered chain
    WeakRef<Node> mSelected;

    std::vector<Target> mTargets;  // top-most first
    std::vector<Rect> mBounds;     // mTargets' bounds alone, scanned first (one cache line holds four)
    const Target* Hit(glm::vec2 p, std::size_t& from) const;
    std::vector<Layer> mLayers;
    std::uint64_t mRevision = 0;
};

}  // namespace hearth::engine
