#include "boot/Main.h"

#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "engine/AppFacts.h"
#include "engine/Node.h"
#include "engine/PackagedData.h"

namespace hearth {

void Main::OnStart() {
    AppFacade& facade = AppFacade::Instance();
    if (facade.MainObject()) {
        GetNode()->Destroy();
        return;
    }
    engine::AppFacts& facts = engine::AppFacts::Shared();
    // The settings file overwrites it later with its own application id.
    AppConst::AppID = facts.Identifier();
    facts.SetSleepTimeout(engine::AppFacts::NEVER_SLEEP);
    facts.SetTargetFrameRate(AppConst::GameFrameRate);
    engine::PackagedData::Shared().Initialize(facts.PackagedDataPath());
    facade.Startup(GetNode());
}

}  // namespace hearth
