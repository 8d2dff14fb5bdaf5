#pragma once
// A button: a Selectable whose click (press and release on it with the left button or a finger,
// no drag in between, while interactable) fires onClick. Owned by its node; main thread only.
#include "engine/EventHandlers.h"
#include "engine/Selectable.h"
#include "engine/Signal.h"

namespace hearth::engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    Signal<> onClick;

    // Fires onClick as a click would (when active and interactable).
    void Press();
    void OnPointerClick(PointerEventData& event) override;
};

}  // namespace hearth::engine
