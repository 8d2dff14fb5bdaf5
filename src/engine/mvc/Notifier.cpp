#include "engine/mvc/Notifier.h"

#include <stdexcept>
#include <utility>

#include "engine/mvc/Facade.h"

namespace hearth::engine::mvc {

Facade& Notifier::GetFacade() const {
    Facade* facade = Facade::FindInstance();
    if (!facade) throw std::logic_error("mvc: no facade instance");
    return *facade;
}

void Notifier::SendNotification(const std::string& name, std::any body, const std::string& type) const {
    GetFacade().SendNotification(name, std::move(body), type);
}

}  // namespace hearth::engine::mvc
