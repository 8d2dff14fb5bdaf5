#include "engine/ClipRect.h"

#include "engine/Node.h"
#include "engine/UIRect.h"

namespace hearth::engine {

Rect ClipRect::GetClipArea() const {
    UIRect* rect = GetNode() ? GetNode()->GetRect() : nullptr;
    return rect ? rect->GetRect() : Rect{};
}

}  // namespace hearth::engine
