#include "ui/UIItemRenderer.h"

namespace hearth {

void UIItemRenderer::OnStart() {
    UIBaseBehaviour::OnStart();
    if (onStart) onStart(GetNode());
}

void UIItemRenderer::CommitData() {
    if (onCommit) onCommit(GetNode(), mData);
}

void UIItemRenderer::OnDestroy() {
    if (onDestroy) onDestroy(GetNode());
    // The script references go with the component, not with the C++ object's memory.
    eventHandler = nullptr;
    onStart = nullptr;
    onCommit = nullptr;
    onDestroy = nullptr;
}

} // namespace hearth
