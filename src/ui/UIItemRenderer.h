#pragma once
// An item view of a list: a UIBaseBehaviour whose start, commit and destruction are handed to
// script callbacks. Each callback slot may be empty (skipped silently); results are ignored.
//   onStart(node)        after the base start step (which may commit first)
//   onCommit(node, data) as CommitData
//   onDestroy(node)      when destroyed
//   eventHandler         kept for the script side; the host never calls it
// The slots are plain callbacks until the Lua host wraps Lua functions into them; they are
// released with the component. Owned by its node; main thread only.
#include <any>
#include <functional>

#include "engine/Node.h"
#include "ui/UIBaseBehaviour.h"

namespace hearth {

class UIItemRenderer : public UIBaseBehaviour {
public:
    std::function<void(const std::any&)> eventHandler;
    std::function<void(engine::Node*)> onStart;
    std::function<void(engine::Node*, const std::any&)> onCommit;
    std::function<void(engine::Node*)> onDestroy;

    void OnStart() override;
    void CommitData() override;
    void OnDestroy() override;
};

}  // namespace hearth
