#include "ui/ViewCycle.h"

namespace hearth {

void ViewCycle::OnStart() {
    mIsStart = true;
    OnValidate();
}

void ViewCycle::OnValidate() {
    if (!mInvalidate) return;
    mInvalidate = false;
    CommitData();
}

void ViewCycle::Invalidate() {
    mInvalidate = true;
    if (mIsStart) OnValidate();
}

void ViewCycle::SetData(std::any value) {
    mData = std::move(value);
    Invalidate();
}

}  // namespace hearth
