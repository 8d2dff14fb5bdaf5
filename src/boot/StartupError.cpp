#include "boot/StartupError.h"

#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "app/Util.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/Object.h"
#include "engine/Text.h"
#include "ui/LayerManager.h"

namespace hearth {

namespace {
struct State {
    bool occurred = false;
    bool alwaysShown = false;
    std::string message;
    engine::WeakRef<engine::Node> view;
};
State& GetState() {
    static State state;
    return state;
}

// The view over everything under the UI root (the preload view stays below it).
void ShowView(const std::string& message) {
    LayerManager* layers = AppFacade::Instance().GetManager<LayerManager>();
    engine::Transform* root = layers ? layers->UIRoot() : nullptr;
    auto viewTemplate = engine::NodeTemplate::LoadBuiltin("StartupErrorView");
    engine::Node* node = viewTemplate ? viewTemplate->Instantiate(root ? root->GetNode() : nullptr) : nullptr;
    if (!node) {
        Util::LogError("StartupErrorView could not be shown");
        return;
    }
    if (engine::Node* text = node->Find("Message"))
        if (auto* widget = text->Get<engine::Text>()) widget->SetText(message);
    GetState().view = engine::WeakRef<engine::Node>(node);
}
}  // namespace

void StartupError::Report(const std::string& message) {
    State& s = GetState();
    Util::LogError(message);
    s.occurred = true;
    s.message = message;
    if (IsShown()) ShowView(message);
}

void StartupError::Clear() {
    State& s = GetState();
    s.occurred = false;
    s.message.clear();
    if (engine::Node* view = s.view.Get()) view->Destroy();
    s.view = {};
}

bool StartupError::Occurred() { return GetState().occurred; }
const std::string& StartupError::Message() { return GetState().message; }
void StartupError::SetAlwaysShown(bool shown) { GetState().alwaysShown = shown; }
bool StartupError::IsShown() { return GetState().alwaysShown || AppConst::IsDebug; }

}  // namespace hearth
