#pragma once
// A behaviour attached to a scene node. Owned by its node; destroyed with it.
//
// Lifecycle, in order (DESIGN.md §4): OnCreate when the component comes into being, OnEnable
// each time it becomes active and enabled, OnStart once before its first OnUpdate (at the start
// stage of the frame after it first became active), OnUpdate and OnLateUpdate every frame while
// active and enabled, OnDisable when it stops being active and enabled, OnDestroy once, at the
// end of the frame in which destruction was requested. OnPause reports application pause and
// resume; the contact hooks report 2D trigger contacts. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "engine/Task.h"

namespace hearth::engine {

class Node;
class Transform;
class Engine;
struct TaskState;

class Component : public Object {
public:
    Component();
    ~Component() override;

    Node* GetNode() const { return mNode; }
    // The node's transform (made with the node, never replaced), kept here: a component reads
    // it every frame.
    Transform* GetTransform() const { return mTransform; }

    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    // Enabled, on a node active in the hierarchy, and not being destroyed.
    bool IsActiveAndEnabled() const { return (mFlags & LIVE) != 0 && (mFlags & DESTROYING) == 0; }
    bool HasStarted() const { return (mFlags & STARTED) != 0; }

    // Requests destruction at the end of the frame. The component stops updating at once.
    void Destroy();

    // The registered type name (component registry), else the plain C++ class name.
    virtual std::string GetTypeName() const;

    // Resumable tasks owned by this component; stopped when it is destroyed or its node is
    // deactivated.
    TaskHandle StartTask(Task task);
    void StopTask(TaskHandle handle);
    void StopAllTasks();
    std::size_t TaskCount() const { return mTasks.size(); }

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnLateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnPause(bool /*paused*/) {}
    virtual void OnContactBegin(Component* /*other*/) {}
    virtual void OnContactEnd(Component* /*other*/) {}

private:
    friend class Node;
    friend class Engine;
    friend class TaskScheduler;

    enum : std::uint8_t {
        BORN = 1,  // OnCreate has run
        LIVE = 2,  // enabled and node active in hierarchy (OnEnable has run)
        STARTED = 4,
        DESTROYING = 8,
        START_QUEUED = 16,
        DESTROYED = 32,  // OnDestroy has run
        NO_UPDATE = 64,  // the type keeps the empty OnUpdate: the frame loop skips it
        NO_LATE = 128,   // likewise for OnLateUpdate
    };

    Node* mNode = nullptr;
    Transform* mTransform = nullptr;  // mNode's
    std::int32_t mUpdateSlot = -1;    // index in the engine's update list, -1 when not in it
    std::int32_t mLateSlot = -1;      // index in the engine's late-update list
    std::uint8_t mFlags = 0;
    bool mEnabled = true;
    std::vector<TaskState*> mTasks;
};

}  // namespace hearth::engine
