#pragma once
// A slot-machine reel: a column of random digits on a vertical list layout that rolls and stops
// on a given result. The node holds its own scroll view; the list layout sits on the descendant
// "Viewport/Content", whose child "Viewport/Content/Render" (a node holding a text) is the live
// item template the layout copies per row. Play fills the reel with "-", count - 1 digits drawn
// with Util::RandomInt(0, 10) and the result, puts the content back at its start and tweens its
// anchored y down the reel by count rows over `time` seconds with `ease`, so the result ends in
// the first row of the window; the callback runs when the tween completes.
//
// Units: seconds; canvas units. Ownership: a component of its node; it owns the layout's
// onCreate/onUpdate callbacks and the running tween. Main thread only.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Ease.h"
#include "engine/Object.h"
#include "engine/Tween.h"

namespace hearth::engine {
class ScrollView;
class Text;
}  // namespace hearth::engine

namespace hearth {

class UILayoutVertical;

class UIScrollNumber : public engine::Component {
public:
    int count = 20;
    float time = 1;  // seconds
    engine::Ease ease = engine::Ease::OutSine;

    // Rolls the reel onto `result`. A count below 1 rolls one row (with a warning); a negative
    // time is taken as 0. Without the expected layout, logged and nothing rolls.
    void Play(std::string result, std::function<void()> callback = {});
    // When started: stops the roll (no callback), switches off vertical scrolling and shows "-".
    void Clear();

    // The reel's entries, first row first (inspection: tests, tools).
    const std::vector<std::string>& Entries() const { return mList; }

    void OnStart() override { Start(); }
    void OnDestroy() override;

private:
    void Start();

    bool mIsStart = false;
    engine::WeakRef<engine::ScrollView> mScroll;
    engine::WeakRef<UILayoutVertical> mLayout;
    std::vector<std::string> mList;
    std::unordered_map<engine::InstanceId, engine::WeakRef<engine::Text>> mRenders;  // item node -> its text
    engine::TweenHandle mTween;
};

}  // namespace hearth
