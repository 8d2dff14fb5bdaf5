// The layer manager on the first scene's canvas, across screen shapes, and its adjustments.
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "engine/Canvas.h"
#include "engine/CanvasScaler.h"
#include "engine/GraphicRaycaster.h"
#include "engine/Node.h"
#include "engine/UIRect.h"
#include "ui/LayerManager.h"

namespace hearth::ui_test {

using engine::Node;
using engine::Transform;
using engine::UIRect;

class LayerManagerTest : public UITest {
protected:
    // The screen is set first because the scaler and Initialize both derive their numbers from it.
    // "Main" gets nothing but a LayerManager, so Initialize runs when the test calls it and not as
    // part of a start-up sequence.
    LayerManager* Boot(int width, int height) {
        SetScreen(width, height);
        LoadUIScene();
        auto* layers = Node::Create("Main")->Add<LayerManager>();
        layers->Initialize();
        return layers;
    }
    static std::vector<Transform*> Layers(const LayerManager& m) {
        return {m.UIBackground(), m.UIModule(), m.UIWindow(), m.UIPopup(), m.UIEffect()};
    }
    // Looks at direct children only and adds 0 or 1 for each. A node that is marked destroyed but
    // still attached does not count.
    static int CountChildren(Transform* root, const std::string& name) {
        int n = 0;
        for (std::size_t i = 0; i < root->GetChildCount(); ++i)
            n += root->GetChild(i)->GetNode()->GetName() == name && !root->GetChild(i)->GetNode()->IsDestroyed();
        return n;
    }
};

// One screen shape and what the layer manager must make of it. The rows with wide set leave
// rootSize and rootScale empty, since the test returns before the wide part and reads them only
// for the other rows.
struct ScreenCase {
    const char* name;
    int width, height;
    bool wide;
    glm::vec2 rootSize;  // what the root reports at initialization
    float rootScale;
};

class ScreenShapes : public LayerManagerTest, public ::testing::WithParamInterface<ScreenCase> {};

// A screen is wide when its width divided by its height is above 0.57, not equal to it: 684 / 1200
// = 0.57 stays normal, while 685 / 1200 = 0.5708 is wide. The null checks are ASSERTs because the
// lines after them dereference these pointers.
TEST_P(ScreenShapes, WideOnlyAboveTheReferenceShape) {
    const ScreenCase& c = GetParam();
    LayerManager* m = Boot(c.width, c.height);
    ASSERT_NE(m->UIRoot(), nullptr);
    Node* root = m->UIRoot()->GetNode();
    auto* scaler = root->Get<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    ASSERT_NE(m->Native(), nullptr);
    EXPECT_EQ(m->Native()->GetNode()->GetParent(), nullptr);
    EXPECT_EQ(m->Native()->GetNode()->GetName(), "Native");
    for (Transform* layer : Layers(*m)) ASSERT_NE(layer, nullptr);

    // On a normal screen the width sets the scale and Initialize leaves the layers stretched over
    // the root. For 1080 × 1920 the scale is 1080 / 720 = 1.5 and the root measures 1920 / 1.5 =
    // 1280 units in height.
    if (!c.wide) {
        EXPECT_EQ(CountChildren(m->UIRoot(), "WideView"), 0);
        EXPECT_EQ(scaler->GetMatchWidthOrHeight(), 0.0f);
        EXPECT_EQ(m->ScreenSize(), c.rootSize);
        EXPECT_FLOAT_EQ(m->ScreenScale().x, c.rootScale);
        for (Transform* layer : Layers(*m)) {
            auto* r = layer->GetNode()->GetRect();
            EXPECT_EQ(r->GetOffsetMin(), glm::vec2(0.0f));
            EXPECT_EQ(r->GetOffsetMax(), glm::vec2(0.0f));
        }
        return;
    }
    // Wide: the root follows the height now, and every layer is the reference width, centred.
    EXPECT_EQ(CountChildren(m->UIRoot(), "WideView"), 1);
    EXPECT_EQ(scaler->GetMatchWidthOrHeight(), 1.0f);
    EXPECT_FLOAT_EQ(m->ScreenSize().x, 720.0f);
    EXPECT_NEAR(m->ScreenSize().y, 1280.0f, 1e-3);
    // The table has no scale for wide rows, so the reported scale is compared with the root's own.
    // For 1280 × 720 that is 720 / 1280 = 0.5625, which makes the root about 2275.6 units wide and
    // leaves about 777.8 on each side of a layer.
    float rootScale = root->GetTransform()->GetLocalScale().x;
    EXPECT_FLOAT_EQ(m->ScreenScale().x, rootScale);
    EXPECT_FLOAT_EQ(m->ScreenScale().y, rootScale);
    for (Transform* layer : Layers(*m)) {
        auto* r = layer->GetNode()->GetRect();
        EXPECT_NEAR(r->GetRect().width, 720.0f, 1e-3) << layer->GetNode()->GetName();
        EXPECT_NEAR(r->GetRect().height, 1280.0f, 1e-3);
        EXPECT_NEAR(r->GetLocalPosition().x, 0.0f, 1e-3);
    }
}

// The name of each row becomes part of its test's name, so names must be unique and free of spaces
// and punctuation, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, ScreenShapes,
    ::testing::Values(ScreenCase{"NineBySixteen", 720, 1280, false, {720.0f, 1280.0f}, 1.0f},
                      ScreenCase{"NineBySixteenLarge", 1080, 1920, false, {720.0f, 1280.0f}, 1.5f},
                      // 684 / 1200 is 0.57: the root reports (720, 1263.158), a ratio of exactly 0.57f.
                      ScreenCase{
                          "ExactlyPointFiftySeven", 684, 1200, false, {720.0f, 1200.0f / (684.0f / 720.0f)}, 0.95f},
                      ScreenCase{"JustWider", 685, 1200, true, {}, 0}, ScreenCase{"ThreeByFour", 720, 960, true, {}, 0},
                      ScreenCase{"Tablet", 1536, 2048, true, {}, 0}, ScreenCase{"Landscape", 1280, 720, true, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Matching the height gives 960 / 1280 = 0.75, so the root is 720 / 0.75 = 960 units wide. That is
// 240 more than the reference width, and half of it goes to each side.
TEST_F(LayerManagerTest, ThreeByFourInsetsEveryLayerBy120) {
    LayerManager* m = Boot(720, 960);
    // The root reported (720, 960): k = 0.75, extra = 240.
    EXPECT_EQ(m->ScreenSize(), glm::vec2(720.0f, 1280.0f));
    EXPECT_EQ(m->ScreenScale(), glm::vec3(0.75f));
    EXPECT_EQ(m->UIRoot()->GetLocalScale(), glm::vec3(0.75f));
    for (Transform* layer : Layers(*m)) {
        auto* r = layer->GetNode()->GetRect();
        // The layers are anchored to all sides of the root, so an inset is positive in the minimum
        // offset and negative in the maximum one.
        EXPECT_EQ(r->GetOffsetMin(), glm::vec2(120.0f, 0.0f));
        EXPECT_EQ(r->GetOffsetMax(), glm::vec2(-120.0f, 0.0f));
    }
    // The wide view's bands cover exactly the insets.
    Node* wide = m->UIRoot()->GetNode()->Find("WideView");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Find("Left")->GetRect()->GetRect().width, 120.0f);
    EXPECT_EQ(wide->Find("Right")->GetRect()->GetRect().width, 120.0f);
    // The scaler keeps the new match on later frames.
    engine.Step(0.1);
    // Had the match gone back to 0 in the frame, the root would measure 720 × 960 here.
    EXPECT_EQ(m->UIRoot()->GetNode()->GetRect()->GetRect().Size(), glm::vec2(960.0f, 1280.0f));
}

TEST_F(LayerManagerTest, AdjustShortensOnlyWhenTallerAndAddsUp) {
    LayerManager* m = Boot(720, 1280);
    m->Adjust(1280.0f);  // not taller than the screen: nothing
    EXPECT_EQ(m->ScreenSize(), glm::vec2(720.0f, 1280.0f));
    EXPECT_EQ(CountChildren(m->UIRoot(), "AdjustView"), 0);
    EXPECT_EQ(m->UIModule()->GetNode()->GetRect()->GetOffsetMin(), glm::vec2(0.0f));

    // The amount taken does not depend on how far the height exceeds the argument. This call is
    // 280 over and the next one 164 over, yet both take 116, which is 58 at the top and 58 at the
    // bottom.
    m->Adjust(1000.0f);
    EXPECT_EQ(m->ScreenSize(), glm::vec2(720.0f, 1164.0f));
    EXPECT_EQ(CountChildren(m->UIRoot(), "AdjustView"), 1);
    for (Transform* layer : Layers(*m)) {
        auto* r = layer->GetNode()->GetRect();
        EXPECT_EQ(r->GetOffsetMin(), glm::vec2(0.0f, 58.0f));
        EXPECT_EQ(r->GetOffsetMax(), glm::vec2(0.0f, -58.0f));
        EXPECT_EQ(r->GetRect().height, 1164.0f);
    }

    // A second call takes 116 more from the size; the offsets are set whole, not added.
    m->Adjust(1000.0f);
    EXPECT_EQ(m->ScreenSize(), glm::vec2(720.0f, 1048.0f));
    EXPECT_EQ(CountChildren(m->UIRoot(), "AdjustView"), 2);
    EXPECT_EQ(m->UIEffect()->GetNode()->GetRect()->GetOffsetMin(), glm::vec2(0.0f, 58.0f));
}

// Adjust writes both axes of the offsets, so the 120 units at the sides go back to 0 and the
// layers span the root's full 960 units again. The size starts from the 1280 that Initialize
// reported: 1280 - 116 = 1164.
TEST_F(LayerManagerTest, AdjustAfterWideScreenReplacesItsInsets) {
    LayerManager* m = Boot(720, 960);
    m->Adjust(1000.0f);
    EXPECT_EQ(m->ScreenSize(), glm::vec2(720.0f, 1164.0f));
    for (Transform* layer : Layers(*m)) {
        auto* r = layer->GetNode()->GetRect();
        EXPECT_EQ(r->GetOffsetMin(), glm::vec2(0.0f, 58.0f));
        EXPECT_EQ(r->GetOffsetMax(), glm::vec2(0.0f, -58.0f));
    }
}

// No scene is loaded, so there is no "UIRoot" to find. Initialize must log this and return before
// it creates any node, leaving the pointers null, the size zero and isInit false.
TEST_F(LayerManagerTest, WithoutUIRootNothingChanges) {
    SetScreen(720, 960);
    auto* m = Node::Create("Main")->Add<LayerManager>();
    m->Initialize();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "UIRoot is null!!"));
    EXPECT_EQ(m->UIRoot(), nullptr);
    EXPECT_EQ(m->Native(), nullptr);
    EXPECT_EQ(m->ScreenSize(), glm::vec2(0.0f));
    EXPECT_EQ(Node::FindByName("Native"), nullptr);
    EXPECT_EQ(Node::FindByName("WideView"), nullptr);
    EXPECT_FALSE(m->isInit);
}

// Initialize does not stop itself on a second run: nodes that it creates pile up, while values
// that it sets come out the same. The second pass computes 960 - 720 = 240 again, hence 120 a
// side.
TEST_F(LayerManagerTest, InitializeAgainRepeatsEveryStep) {
    LayerManager* m = Boot(720, 960);
    m->Initialize();
    // Read afresh: the root now follows the height (960 × 1280 units at scale 0.75), still wide,
    // so k = 1 and the same insets; one more "Native" and one more "WideView".
    EXPECT_EQ(m->ScreenSize(), glm::vec2(720.0f, 1280.0f));
    EXPECT_EQ(m->ScreenScale(), glm::vec3(0.75f));
    EXPECT_EQ(m->UIPopup()->GetNode()->GetRect()->GetOffsetMin(), glm::vec2(120.0f, 0.0f));
    EXPECT_EQ(CountChildren(m->UIRoot(), "WideView"), 2);
    // "Native" has no parent, so CountChildren cannot see it and the engine's roots are searched
    // instead.
    int natives = 0;
    for (auto& r : engine.GetRoots()) natives += r->GetName() == "Native";
    EXPECT_EQ(natives, 2);
}

TEST_F(LayerManagerTest, CreateLayerStretchesOverItsParentWithItsOwnCanvas) {
    LayerManager* m = Boot(720, 1280);
    Transform* layer = m->CreateLayer(m->UIRoot(), "UIGuide", 250);
    ASSERT_NE(layer, nullptr);
    Node* node = layer->GetNode();
    EXPECT_EQ(node->GetParent(), m->UIRoot()->GetNode());
    UIRect* r = node->GetRect();
    EXPECT_EQ(r->GetAnchorMin(), glm::vec2(0.0f));
    EXPECT_EQ(r->GetAnchorMax(), glm::vec2(1.0f));
    EXPECT_EQ(r->GetOffsetMin(), glm::vec2(0.0f));
    EXPECT_EQ(r->GetOffsetMax(), glm::vec2(0.0f));
    // Anchors from 0 to 1 with zero offsets make the layer take its parent's size, so it needs no
    // size of its own.
    EXPECT_EQ(r->GetRect().Size(), glm::vec2(720.0f, 1280.0f));
    EXPECT_EQ(r->GetLocalScale(), glm::vec3(1.0f));
    auto* canvas = node->Get<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 250);
    // The effective order confirms that the layer sorts by its own 250 and not by the order of the
    // canvas above it.
    EXPECT_EQ(canvas->GetEffectiveSortingOrder(), 250);
    EXPECT_NE(node->Get<engine::GraphicRaycaster>(), nullptr);
}

}  // namespace hearth::ui_test
