#include "engine/Component.h"

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Node.h"

namespace hearth::engine {

Component::Component() = default;

Component::~Component() {
    // Torn down without the engine's help (a discarded detached tree, engine shutdown): make
    // sure no task or update slot outlives the component.
    if (Engine* engine = Engine::Current()) {
        if (!mTasks.empty()) engine->Tasks().StopOwnedBy(this);
        if (mUpdateSlot >= 0 || mLateSlot >= 0) {
            mFlags |= DESTROYED;
            engine->SyncRunLists(this);
        }
    }
}

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    if (mNode) mNode->RefreshComponent(this);
}

void Component::Destroy() {
    if (mFlags & DESTROYING) return;
    mFlags |= DESTROYING;
    MarkDestroyRequested();
    if (mNode && mNode->mBorn && mNode->mEngine) {
        mNode->mEngine->SyncRunLists(this);  // no more updates from now on
        mNode->mEngine->QueueDestroy(this);
    }
}

std::string Component::GetTypeName() const { return ComponentRegistry::NameOf(typeid(*this)); }

TaskHandle Component::StartTask(Task task) {
    Engine* engine = mNode ? mNode->mEngine : nullptr;
    if (!engine) engine = Engine::Current();
    if (!engine || (mFlags & DESTROYING)) return {};
    return engine->Tasks().Start(std::move(task), this);
}

void Component::StopTask(TaskHandle handle) {
    for (TaskState* st : mTasks) {
        if (st->id == handle.id) {
            st->scheduler->Stop(handle);
            return;
        }
    }
}

void Component::StopAllTasks() {
    if (mTasks.empty()) return;
    mTasks.front()->scheduler->StopOwnedBy(this);
}

}  // namespace hearth::engine
