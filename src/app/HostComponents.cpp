#include "app/HostComponents.h"

#include "app/Main.h"
#include "app/PreloadView.h"
#include "engine/ComponentRegistry.h"
#include "platform/LanguageComponents.h"
#include "ui/BaseView.h"
#include "ui/UIBaseBehaviour.h"
#include "ui/UIItemRenderer.h"

namespace hearth {

void RegisterHostComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    using engine::ComponentRegistry;
    ComponentRegistry::Register<Main>("Main");
    ComponentRegistry::Register<PreloadView>("PreloadView");
    ComponentRegistry::Register<BaseView>("BaseView");
    ComponentRegistry::Register<UIBaseBehaviour>("UIBaseBehaviour");
    ComponentRegistry::Register<UIItemRenderer>("UIItemRenderer");
    RegisterLanguageComponents();
}

} // namespace hearth
