#pragma once
// The invalidate-and-commit cycle shared by the view components (BaseView, UIBaseBehaviour and
// their subclasses): a view holds one data object; setting it marks the view invalid; an invalid
// view commits (CommitData redraws it from its data) at once when it has already started, else
// when it first becomes active (OnStart). So data set any number of times before start gives one
// commit with the last value, and after start every change commits inside the setting call.
//
// Every step is virtual, so a subclass that overrides Invalidate or OnValidate changes the cycle
// for its own setter too. Owned by its node; main thread only.
#include <any>

#include "engine/Component.h"

namespace hearth {

class ViewCycle : public engine::Component {
public:
    // When first active: marks the view started, then commits a pending change.
    void OnStart() override;
    // When destroyed: nothing here.
    void OnDestroy() override {}
    // Redraws from the data; nothing here.
    virtual void CommitData() {}
    // Commits when a change is pending.
    virtual void OnValidate();
    // Marks a change; commits at once when started.
    virtual void Invalidate();
    // Stores the data, then Invalidate().
    virtual void SetData(std::any value);
    virtual const std::any& Data() const { return mData; }

    bool IsStarted() const { return mIsStart; }

protected:
    std::any mData;
    bool mIsStart = false;
    bool mInvalidate = false;
};

}  // namespace hearth
