#pragma once
// A view component with the invalidate-and-commit cycle (ViewCycle.h), without child lookups:
// the base of item views (UIItemRenderer). Twin of BaseView. Owned by its node; main thread only.
#include "ui/ViewCycle.h"

namespace hearth {

class UIBaseBehaviour : public ViewCycle {};

}  // namespace hearth
