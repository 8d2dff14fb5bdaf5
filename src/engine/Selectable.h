#pragma once
// Base of the widgets that take input (Button, Toggle, Slider, Scrollbar, InputField,
// Dropdown): whether it is interactable, and how its target graphic shows the state.
//
// States: Normal, Highlighted (the mouse hovers it), Pressed (a pointer pressed on it is down
// and over it; slid off, it shows Normal until it comes back) and
// Disabled (not interactable: its own flag off or a CanvasGroup above says so). Transitions:
// None; ColorTint, which tints the target graphic with the state's colour times
// colorMultiplier (Graphic::SetTint, so the graphic's own colour stays); SpriteSwap, which
// shows the state's sprite on the target Image (the Image's own sprite for Normal or when the
// state has none). A widget that is not interactable takes no input. Owned by its node; main
// thread only.
#include <glm/vec4.hpp>
#include <memory>

#include "engine/Component.h"
#include "engine/EventHandlers.h"
#include "engine/Object.h"

namespace hearth::engine {

class Graphic;
class Sprite;

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None, ColorTint, SpriteSwap };
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool GetInteractable() const { return mInteractable; }
    void SetInteractable(bool interactable);
    // Interactable, and every CanvasGroup above lets it be.
    bool IsInteractable() const;

    Transition transition = Transition::ColorTint;
    glm::vec4 normalColor{1.0f};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;
    std::shared_ptr<Sprite> highlightedSprite, pressedSprite, disabledSprite;

    // The graphic that shows the state; by default the first Graphic on this node.
    Graphic* GetTargetGraphic() const;
    void SetTargetGraphic(Graphic* graphic);
    void SetTargetGraphicNode(WeakRef<Node> node) { mTargetNode = node; }
    Node* GetTargetGraphicNode() const { return mTargetNode.Get(); }

    State GetState() const { return mState; }
    bool IsPressed() const { return mPressed; }
    // Applies the current state to the target graphic now.
    void Refresh();

    void OnPointerDown(PointerEventData& event) override;
    void OnPointerUp(PointerEventData& event) override;
    void OnPointerEnter(PointerEventData& event) override;
    void OnPointerExit(PointerEventData& event) override;
    void OnSelect() override {}
    void OnDeselect() override {}

    void OnEnable() override { Refresh(); }
    void OnDisable() override;
    // Catches interactable changes made by canvas groups.
    void OnLateUpdate() override;

protected:
    virtual void OnStateChanged() {}

private:
    bool mInteractable = true;
    bool mPressed = false;
    bool mHovered = false;
    bool mInside = false;  // a pointer is over it (mouse or finger)
    State mState = State::Normal;
    WeakRef<Graphic> mTarget;
    WeakRef<Node> mTargetNode;
    std::shared_ptr<Sprite> mNormalSprite;
    bool mNormalSpriteKnown = false;
};

}  // namespace hearth::engine
