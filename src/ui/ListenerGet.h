#pragma once
// The attach-or-get shapes every listener class shares: Get(node), Get(transform) and
// Get(component) return the listener of type T already on that node, or add one. Adding runs
// the component's creation and enable hooks only; its first-activation step (OnStart) comes
// later, at the frame's start stage, so that functions Lua sets right after Get are seen there.
// Null in, null out. Main thread only.
#include "engine/Component.h"
#include "engine/Node.h"
#include "engine/Transform.h"

namespace hearth {

template <class T>
struct ListenerGet {
    static T* Get(engine::Node* node) {
        if (!node || node->IsDestroyed()) return nullptr;
        if (T* existing = node->Get<T>()) return existing;
        return node->Add<T>();
    }
    static T* Get(engine::Transform* transform) { return transform ? Get(transform->GetNode()) : nullptr; }
    static T* Get(engine::Component* component) { return component ? Get(component->GetNode()) : nullptr; }
};

}  // namespace hearth
