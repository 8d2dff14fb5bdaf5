/*
 * Finds the UI root and its layers, records the screen's size and scale, and insets the layers
 * when the screen is too wide or too tall. Initialize must come first, because the later
 * adjustments work from the references and size it stores. CreateLayer uses none of that state.
 */
#include "ui/LayerManager.h"

#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/GraphicRaycaster.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/UIRect.h"
#include "app/Util.h"

namespace hearth {

using engine::Node;
using engine::Transform;
using engine::UIRect;

namespace {
Transform* ChildTransform(Node* root, const char* name) {
    Node* child = root->Find(name);
    return child ? child->GetTransform() : nullptr;
}
}  // namespace

void LayerManager::Initialize() {
    Node* root = Node::FindWithTag("UIRoot");
    if (!root) {
        Util::LogError("UIRoot is null!!");
        // Leaves before Manager::Initialize, so without a root the base initialization does not
        // run.
        return;
    }
    mUIRoot = root->GetTransform();
    UIRect* rect = root->GetRect();
    mScreenSize = rect ? rect->GetRect().Size() : glm::vec2(0.0f);
    mScreenScale = root->GetTransform()->GetLocalScale();

    mUIBackground = ChildTransform(root, "UIBackground");
    mUIModule = ChildTransform(root, "UIModule");
    mUIWindow = ChildTransform(root, "UIWindow");
    mUIPopup = ChildTransform(root, "UIPopup");
    mUIEffect = ChildTransform(root, "UIEffect");

    mNative = Node::Create("Native")->GetTransform();
    WideScreen();
    Manager::Initialize();
}

void LayerManager::ShowAdjustor(const char* templateName) {
    Transform* root = mUIRoot.Get();
    auto view = engine::NodeTemplate::LoadBuiltin(templateName);
    mAdjustor = view && root ? view->Instantiate(root->GetNode()) : nullptr;
}

void LayerManager::WideScreen() {
    // The negated test also returns on NaN, which the zero size of a root without a rect gives
    // (0/0).
    if (!(mScreenSize.x / mScreenSize.y > WIDE_ASPECT)) return;
    ShowAdjustor("WideView");
    if (Transform* root = mUIRoot.Get())
        if (auto* scaler = root->GetNode()->Get<engine::CanvasScaler>()) scaler->SetMatchWidthOrHeight(1.0f);

    // k is screen units per reference unit. With a reference of, say, 1600 by 800, a 2400 by 1000
    // screen gives k = 1.25, a width of 1920 and extra = 320, so each layer loses 160 on either
    // side and the stored size becomes 1600 by 800.
    float k = mScreenSize.y / REFERENCE_HEIGHT;
    float extra = mScreenSize.x / k - REFERENCE_WIDTH;
    AdjustOffset(glm::vec2(-extra / 2.0f, 0.0f), glm::vec2(extra / 2.0f, 0.0f));
    mScreenSize = glm::vec2(REFERENCE_WIDTH, mScreenSize.y / k);
    mScreenScale *= k;
}

void LayerManager::Adjust(float pixel) {
    // After WideScreen has rescaled the size, this height is in reference units, and pixel is
    // compared on that scale.
    if (!(mScreenSize.y > pixel)) return;
    ShowAdjustor("AdjustView");
    AdjustOffset(glm::vec2(0.0f, -ADJUST_INSET), glm::vec2(0.0f, ADJUST_INSET));
    mScreenSize.y -= 2.0f * ADJUST_INSET;
}

// Takes max before min. Both offsets are overwritten, not added to, and a layer that is missing or
// has no rect is skipped.
void LayerManager::AdjustOffset(glm::vec2 max, glm::vec2 min) {
    for (auto* layer : {&mUIBackground, &mUIModule, &mUIWindow, &mUIPopup, &mUIEffect}) {
        Transform* t = layer->Get();
        UIRect* rect = t ? t->GetNode()->GetRect() : nullptr;
        if (!rect) continue;
        rect->SetOffsetMax(max);
        rect->SetOffsetMin(min);
    }
}

Transform* LayerManager::CreateLayer(Transform* parent, const std::string& name, int order) {
    Node* node = Node::Create(name, parent ? parent->GetNode() : nullptr, Node::Kind::UI);
    UIRect* rect = node->GetRect();
    // Position first: the stretch and zero offsets set afterwards are what the layer keeps.
    rect->SetLocalPosition(glm::vec3(0.0f));
    rect->SetLocalScale(glm::vec3(1.0f));
    rect->SetAnchorMin(glm::vec2(0.0f));
    rect->SetAnchorMax(glm::vec2(1.0f));
    rect->SetOffsetMin(glm::vec2(0.0f));
    rect->SetOffsetMax(glm::vec2(0.0f));
    // A canvas or raycaster already on the node is reused, not doubled.
    auto* canvas = node->Get<engine::Canvas>();
    if (!canvas) canvas = node->Add<engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = order;
    if (!node->Get<engine::GraphicRaycaster>()) node->Add<engine::GraphicRaycaster>();
    return rect;
}

}  // namespace hearth
