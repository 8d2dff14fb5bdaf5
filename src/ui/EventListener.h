#pragma once
// A click listener for host code: onClick(node) for each click on the node. Nothing to
// release. Owned by its node; main thread only.
#include <functional>

#include "engine/Component.h"
#include "engine/EventHandlers.h"
#include "ui/ListenerGet.h"

namespace hearth {

class EventListener : public engine::Component, public engine::IPointerClickHandler {
public:
    std::function<void(engine::Node*)> onClick;

    static EventListener* Get(engine::Node* node) { return ListenerGet<EventListener>::Get(node); }
    static EventListener* Get(engine::Transform* t) { return ListenerGet<EventListener>::Get(t); }
    static EventListener* Get(engine::Component* c) { return ListenerGet<EventListener>::Get(c); }

    void OnPointerClick(engine::PointerEventData& event) override;
};

}  // namespace hearth
