#pragma once
// Clips what a UI subtree draws to a rectangle: every graphic of the node and of its descendants
// draws only inside the clip area (by default the node's rect), itself clipped by any ClipRect
// above it. The renderer turns it into a scissor box: the axis-aligned box around the area's
// corners on screen, in whole output pixels (a pixel is drawn when its centre lies inside), so a
// rotated clip clips to its bounding box. Graphics under one clip batch together; a change of
// clip starts a new draw call.
//
// This is the engine's clipping seam for masks and scroll views: a mask component derives from
// it (overriding GetClipArea for another area) or sits beside one. Nested canvases that override
// sorting draw as their own layers, outside the clip of the nodes above them.
//
// Owned by its node; main thread only.
#include "engine/Component.h"
#include "engine/Rect.h"

namespace hearth::engine {

class ClipRect : public Component {
public:
    // The area in the node's local space (canvas units, y up): its UI rect, or an empty area on a
    // node without one (which hides the subtree).
    virtual Rect GetClipArea() const;
};

}  // namespace hearth::engine
