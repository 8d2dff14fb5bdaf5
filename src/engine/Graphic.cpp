#include "engine/Graphic.h"

#include "engine/Canvas.h"

namespace hearth::engine {

Canvas* Graphic::GetCanvas() const { return Canvas::Of(GetNode()); }

}  // namespace hearth::engine
