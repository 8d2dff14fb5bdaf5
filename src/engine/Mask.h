#pragma once
// A rectangular clip: graphics below the node show only inside its rect, and pointer raycasts
// miss the parts of them outside it. Nested masks clip to the intersection. The mask's own
// graphic (an Image on the same node) still draws unless showMaskGraphic is off; RectMask2D
// is the same clip for a node without a graphic of its own. A mask is a ClipRect, so the
// renderer draws the clip as a scissor box on the draw items; the event system does the raycast
// side for every ClipRect alike. A disabled mask clips nothing. Owned by its node; main thread
// only.
#include "engine/ClipRect.h"
#include "engine/SceneRevision.h"

namespace hearth::engine {

class Mask : public ClipRect {
public:
    bool GetShowMaskGraphic() const { return mShowMaskGraphic; }
    void SetShowMaskGraphic(bool show) { mShowMaskGraphic = show; }

private:
    bool mShowMaskGraphic = true;
};

class RectMask2D : public Mask {
public:
    RectMask2D() { SetShowMaskGraphic(false); }
};

}  // namespace hearth::engine
