#include "ui/UIItemRenderer.h"

namespace hearth {

namespace {
// Calls a copy of the slot: a callback may replace or clear its own slot while it runs.
template <class Fn, class... Args>
void CallSlot(const Fn& slot, Args&&... args) {
    if (!slot) return;
    Fn copy = slot;
    copy(std::forward<Args>(args)...);
}
}  // namespace

void UIItemRenderer::OnStart() {
    UIBaseBehaviour::OnStart();
    CallSlot(onStart, GetNode());
}

void UIItemRenderer::CommitData() { CallSlot(onCommit, GetNode(), mData); }

void UIItemRenderer::OnDestroy() {
    CallSlot(onDestroy, GetNode());
    // The script references go with the component, not with the C++ object's memory.
    eventHandler = nullptr;
    onStart = nullptr;
    onCommit = nullptr;
    onDestroy = nullptr;
}

}  // namespace hearth
