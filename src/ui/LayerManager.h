#pragma once
// The UI layers: finds the root canvas (the node tagged "UIRoot", which the first scene provides)
// and its five layers, background to effect, creates the "Native" node for non-UI content,
// measures the usable screen in canvas units and, on screens wider than the 720 × 1280 portrait
// reference, narrows every layer to the reference width. Lua places its screens under the layers
// and reads the measured size here.
//
// A manager on the facade's main node. The layer and root fields are weak: a node destroyed by
// the scene reads as null. Units: canvas units. Main thread only.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

#include "app/Manager.h"
#include "app/ScreenSizeSource.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace hearth {

class LayerManager : public Manager, public ScreenSizeSource {
public:
    static constexpr float REFERENCE_WIDTH = 720.0f;
    static constexpr float REFERENCE_HEIGHT = 1280.0f;
    // Width / height above which a screen is wide (the single-precision 0.569999993).
    static constexpr float WIDE_ASPECT = 0.57f;
    // Canvas units each of Adjust's insets takes at the top and at the bottom.
    static constexpr float ADJUST_INSET = 58.0f;

    // Finds the root and layers, reads size and scale afresh, creates a "Native" node, then
    // WideScreen(). Without a node tagged "UIRoot": the error "UIRoot is null!!" and no change.
    void Initialize() override;
    // On a screen wider than the reference: shows "WideView", switches the root's scaler to
    // match the height and insets every layer left and right to the reference width.
    void WideScreen();
    // When the screen is taller than `pixel`: shows "AdjustView" and takes ADJUST_INSET from
    // every layer at the top and the bottom (the screen height loses twice that).
    void Adjust(float pixel);
    // Sets each layer's upper-right offset to `max` and lower-left offset to `min`.
    void AdjustOffset(glm::vec2 max, glm::vec2 min);
    // A layer node `name` under `parent`: stretched over it, with its own canvas sorting at
    // `order` and a graphic raycaster.
    engine::Transform* CreateLayer(engine::Transform* parent, const std::string& name, int order);

    glm::vec2 ScreenSize() const override { return mScreenSize; }
    glm::vec3 ScreenScale() const { return mScreenScale; }
    engine::Transform* Native() const { return mNative.Get(); }
    engine::Transform* UIRoot() const { return mUIRoot.Get(); }
    engine::Transform* UIBackground() const { return mUIBackground.Get(); }
    engine::Transform* UIModule() const { return mUIModule.Get(); }
    engine::Transform* UIWindow() const { return mUIWindow.Get(); }
    engine::Transform* UIPopup() const { return mUIPopup.Get(); }
    engine::Transform* UIEffect() const { return mUIEffect.Get(); }

private:
    // Instantiates a built-in decoration template under the root into mAdjustor.
    void ShowAdjustor(const char* templateName);

    engine::WeakRef<engine::Transform> mUIRoot;
    engine::WeakRef<engine::Transform> mUIBackground;
    engine::WeakRef<engine::Transform> mUIModule;
    engine::WeakRef<engine::Transform> mUIWindow;
    engine::WeakRef<engine::Transform> mUIPopup;
    engine::WeakRef<engine::Transform> mUIEffect;
    engine::WeakRef<engine::Transform> mNative;
    glm::vec3 mScreenScale{1.0f};
    glm::vec2 mScreenSize{0.0f};
    engine::WeakRef<engine::Node> mAdjustor;  // kept, never read
};

}  // namespace hearth
