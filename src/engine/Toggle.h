#pragma once
// A toggle: a Selectable that flips isOn when clicked and shows its checkmark graphic (`graphic`,
// drawn only while on). onValueChanged(isOn) fires on every change. In a ToggleGroup at most one
// toggle is on: turning one on turns the others off, and the one that is on stays on when
// clicked unless the group allows switching off. Owned by its node; main thread only.
#include <vector>

#include "engine/EventHandlers.h"
#include "engine/Object.h"
#include "engine/Selectable.h"
#include "engine/Signal.h"

namespace hearth::engine {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Signal<bool> onValueChanged;

    bool GetIsOn() const { return mIsOn; }
    // Changes the value; `notify` false changes it without firing onValueChanged.
    void SetIsOn(bool on, bool notify = true);
    Graphic* GetGraphic() const;
    void SetGraphicNode(WeakRef<Node> node);
    Node* GetGraphicNode() const { return mGraphicNode.Get(); }
    ToggleGroup* GetGroup() const;
    void SetGroup(ToggleGroup* group);
    void SetGroupNode(WeakRef<Node> node) { mGroupNode = node; }
    Node* GetGroupNode() const { return mGroupNode.Get(); }

    void OnPointerClick(PointerEventData& event) override;
    void OnEnable() override;

private:
    void ShowGraphic();
    bool mIsOn = false;
    WeakRef<Node> mGraphicNode;
    WeakRef<Node> mGroupNode;
};

class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    // The toggles of the group that are active and on.
    std::vector<Toggle*> ActiveToggles() const;
    bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
    void SetAllTogglesOff();
    // `on` was turned on: every other toggle of the group goes off.
    void NotifyToggleOn(Toggle* on);
};

}  // namespace hearth::engine
