#include "engine/mvc/Mediator.h"

#include <utility>

namespace hearth::engine::mvc {

Mediator::Mediator(std::string name, std::any viewComponent)
    : mMediatorName(std::move(name)), mViewComponent(std::move(viewComponent)) {}

}  // namespace hearth::engine::mvc
