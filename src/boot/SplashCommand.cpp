#include "boot/SplashCommand.h"

#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "app/NotiConst.h"
#include "engine/CanvasGroup.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/TweenManager.h"
#include "app/Util.h"
#include "ui/LayerManager.h"

namespace hearth {

using engine::Node;

void SplashCommand::Execute(const engine::mvc::Notification&) {
    Util::Log("App Splash...");
    AppFacade::Instance().AddManager<LayerManager>()->Initialize();
    if (!AppConst::IsShowSplash)
        SendNotification(NotiConst::PRELOAD);
    else
        ShowSplash();
}

void SplashCommand::ShowSplash() {
    LayerManager* layers = AppFacade::Instance().AddManager<LayerManager>();
    engine::Transform* root = layers->UIRoot();
    auto view = engine::NodeTemplate::LoadBuiltin("SplashView");
    Node* splash = view ? view->Instantiate(root ? root->GetNode() : nullptr) : nullptr;
    Node* groupNode = splash ? splash->Find("Group") : nullptr;
    engine::CanvasGroup* group = groupNode ? groupNode->Get<engine::CanvasGroup>() : nullptr;
    if (!group) {
        if (splash) {
            Util::LogError("SplashView has no canvas group on its child \"Group\"");
            splash->Destroy();
        }
        SendNotification(NotiConst::PRELOAD);
        return;
    }

    group->SetAlpha(0.0f);
    auto& tweens = engine::TweenManager::Current();
    tweens.DoFade(*group, 1.0f, FADE_SECONDS);
    // The command is gone by the time this runs: the callback holds only the node, weakly.
    engine::WeakRef<Node> splashRef(splash);
    tweens.DoFade(*group, 0.0f, FADE_SECONDS).SetDelay(FADE_OUT_DELAY).OnComplete([splashRef] {
        if (Node* n = splashRef.Get()) n->Destroy();
        AppFacade::Instance().SendNotification(NotiConst::PRELOAD);
    });
}

}  // namespace hearth
