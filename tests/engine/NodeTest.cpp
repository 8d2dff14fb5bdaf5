// Scene nodes: hierarchy, lookups, transforms and UI rects, keep-across-scenes.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "TestSupport.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/UIRect.h"

using namespace hearth::engine;

namespace {

struct Marker : Component {
    int value = 0;
};
struct Other : Component {};

void ExpectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(a, b, 1e-4f)))
        << a.x << "," << a.y << "," << a.z << " vs " << b.x << "," << b.y << "," << b.z;
}

class NodeTest : public ::testing::Test {
protected:
    Engine engine;
};

TEST_F(NodeTest, LookupsByPathNameAndTag) {
    Node* root = Node::Create("PreloadView");
    Node* progress = Node::Create("Progress", root);
    Node* text = Node::Create("Text", progress);
    Node* slider = Node::Create("Slider", progress);
    slider->SetTag("Bar");
    Node* hidden = Node::Create("Hidden", root);
    hidden->SetTag("Bar");
    hidden->SetActive(false);

    EXPECT_EQ(root->Find("Progress/Text"), text);
    EXPECT_EQ(root->Find("Progress/Missing"), nullptr);
    EXPECT_EQ(root->Find("Hidden"), hidden);  // child paths see inactive nodes
    EXPECT_EQ(root->FindDescendant("Slider"), slider);
    EXPECT_EQ(Node::FindByName("Text"), text);
    EXPECT_EQ(Node::FindByName("PreloadView/Progress/Slider"), slider);
    EXPECT_EQ(Node::FindByName("Hidden"), nullptr);  // scene-wide lookups see active nodes only
    EXPECT_EQ(Node::FindWithTag("Bar"), slider);
    EXPECT_EQ(Node::FindAllWithTag("Bar").size(), 1u);
}

TEST_F(NodeTest, ActiveInHierarchyFollowsAncestors) {
    Node* a = Node::Create("a");
    Node* b = Node::Create("b", a);
    Node* c = Node::Create("c", b);
    c->SetActive(false);
    a->SetActive(false);
    EXPECT_FALSE(b->IsActiveInHierarchy());
    EXPECT_TRUE(b->IsActiveSelf());
    a->SetActive(true);
    EXPECT_TRUE(b->IsActiveInHierarchy());
    EXPECT_FALSE(c->IsActiveInHierarchy());  // its own flag still holds it back
    Node* d = Node::Create("d");
    d->SetActive(false);
    b->SetParent(d);
    EXPECT_FALSE(b->IsActiveInHierarchy());
}

TEST_F(NodeTest, ComponentQueries) {
    Node* root = Node::Create("root");
    Node* child = Node::Create("child", root);
    Node* off = Node::Create("off", root);
    off->SetActive(false);
    auto* m = child->Add<Marker>();
    auto* hiddenMarker = off->Add<Marker>();
    EXPECT_EQ(root->Get<Marker>(), nullptr);
    EXPECT_EQ(root->GetInChildren<Marker>(), m);
    std::vector<Marker*> all;
    root->GetAllInChildren(all);
    EXPECT_EQ(all.size(), 1u);
    all.clear();
    root->GetAllInChildren(all, true);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(off->GetInChildren<Marker>(), nullptr);
    EXPECT_EQ(off->GetInChildren<Marker>(true), hiddenMarker);
    EXPECT_EQ(child->Get<Other>(), nullptr);
    m->Destroy();
    EXPECT_EQ(child->Get<Marker>(), nullptr);  // a doomed component is not found any more
}

TEST_F(NodeTest, ParentingKeepsOrWipesWorldPosition) {
    Node* parent = Node::Create("parent");
    parent->GetTransform()->SetLocalPosition({10, 0, 0});
    parent->GetTransform()->SetLocalScale({2, 2, 1});
    parent->GetTransform()->SetLocalEulerAngles({0, 0, 90});
    Node* n = Node::Create("n");
    n->GetTransform()->SetLocalPosition({1, 1, 0});

    n->SetParent(parent, true);
    ExpectNear(n->GetTransform()->GetPosition(), {1, 1, 0});
    n->SetParent(nullptr, true);
    ExpectNear(n->GetTransform()->GetPosition(), {1, 1, 0});
    n->SetParent(parent, false);
    // Local (1,1) under a 2x scale rotated 90 degrees about z, moved by (10,0).
    ExpectNear(n->GetTransform()->GetPosition(), {8, 2, 0});
    ExpectNear(n->GetTransform()->InverseTransformPoint(n->GetTransform()->TransformPoint({3, 4, 0})), {3, 4, 0});
}

TEST_F(NodeTest, RefusesCyclesAndKeepsSiblingOrder) {
    hearth::test::LogCapture log;
    Node* a = Node::Create("a");
    Node* b = Node::Create("b", a);
    a->SetParent(b);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "under its own descendant"));
    Node* c = Node::Create("c", a);
    Node* d = Node::Create("d", a);
    d->SetAsFirstSibling();
    EXPECT_EQ(a->GetChild(0), d);
    EXPECT_EQ(a->GetChild(1), b);
    EXPECT_EQ(c->GetSiblingIndex(), 2);
    b->SetAsLastSibling();
    EXPECT_EQ(a->GetChild(2), b);
}

struct RectCase {
    const char* name;
    glm::vec2 anchorMin, anchorMax, pivot, anchored, sizeDelta;
    Rect rect;                // expected local rect
    glm::vec3 localPosition;  // expected, inside a 720x1280 parent with a centred pivot
    glm::vec2 offsetMin, offsetMax;
};
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class UIRectCases : public NodeTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(UIRectCases, RectAndPlacement) {
    const auto& c = GetParam();
    Node* canvas = Node::Create("canvas", nullptr, Node::Kind::UI);
    canvas->GetRect()->SetSizeDelta({720, 1280});
    Node* n = Node::Create("n", canvas, Node::Kind::UI);
    UIRect* r = n->GetRect();
    r->SetAnchorMin(c.anchorMin);
    r->SetAnchorMax(c.anchorMax);
    r->SetPivot(c.pivot);
    r->SetAnchoredPosition(c.anchored);
    r->SetSizeDelta(c.sizeDelta);
    EXPECT_EQ(r->GetRect(), c.rect);
    ExpectNear(r->GetLocalPosition(), c.localPosition);
    EXPECT_EQ(r->GetOffsetMin(), c.offsetMin);
    EXPECT_EQ(r->GetOffsetMax(), c.offsetMax);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UIRectCases,
    ::testing::Values(
        // Fixed-size box in the centre, moved right by 10.
        RectCase{"CentredBox",
                 {0.5f, 0.5f},
                 {0.5f, 0.5f},
                 {0.5f, 0.5f},
                 {10, 0},
                 {100, 50},
                 {-50, -25, 100, 50},
                 {10, 0, 0},
                 {-40, -25},
                 {60, 25}},
        // Stretched over the whole parent with a 20 px margin on every side.
        RectCase{"StretchWithMargin",
                 {0, 0},
                 {1, 1},
                 {0.5f, 0.5f},
                 {0, 0},
                 {-40, -40},
                 {-340, -620, 680, 1240},
                 {0, 0, 0},
                 {20, 20},
                 {-20, -20}},
        // Bottom-left corner anchor with a bottom-left pivot.
        RectCase{
            "BottomLeft", {0, 0}, {0, 0}, {0, 0}, {5, 6}, {30, 40}, {0, 0, 30, 40}, {-355, -634, 0}, {5, 6}, {35, 46}},
        // A horizontal bar across the top: stretched in x, fixed height.
        RectCase{"TopBar",
                 {0, 1},
                 {1, 1},
                 {0.5f, 1},
                 {0, 0},
                 {0, 80},
                 {-360, -80, 720, 80},
                 {0, 640, 0},
                 {-0, -80},
                 {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeTest, UIRectOffsetsAndCorners) {
    Node* canvas = Node::Create("canvas", nullptr, Node::Kind::UI);
    canvas->GetRect()->SetSizeDelta({720, 1280});
    canvas->GetTransform()->SetLocalPosition({360, 640, 0});
    Node* n = Node::Create("n", canvas, Node::Kind::UI);
    UIRect* r = n->GetRect();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    r->SetOffsetMin({10, 20});
    r->SetOffsetMax({-30, -40});
    EXPECT_EQ(r->GetOffsetMin(), glm::vec2(10, 20));
    EXPECT_EQ(r->GetOffsetMax(), glm::vec2(-30, -40));
    auto corners = r->GetWorldCorners();
    ExpectNear(corners[0], {10, 20, 0});     // bottom-left, in screen pixels
    ExpectNear(corners[2], {690, 1240, 0});  // top-right
    r->SetSizeWithCurrentAnchors(0, 100);
    EXPECT_FLOAT_EQ(r->GetRect().width, 100);
}

TEST_F(NodeTest, KeptNodesSurviveASceneLoad) {
    int loads = 0;
    engine.SetSceneLoader([&](Engine&, int index) {
        ++loads;
        Node::Create("scene" + std::to_string(index));
        return true;
    });
    int loadedEvents = 0;
    engine.AddSceneLoadedListener([&](int) { ++loadedEvents; });
    ASSERT_TRUE(engine.LoadScene(0));
    Node* kept = Node::Create("Manager");
    Node::Create("KeptChild", kept);
    kept->KeepAcrossScenes();
    Node* dropped = Node::Create("Dropped");
    InstanceId droppedId = dropped->GetInstanceID();
    // Requested inside a frame: applied at its end.
    struct Loader : Component {
        void OnUpdate() override {
            if (!done) Engine::Current()->LoadScene(1);
            done = true;
        }
        bool done = false;
    };
    Node::Create("loader")->Add<Loader>();
    engine.Step(0.1);
    engine.Step(0.1);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(loadedEvents, 2);
    EXPECT_EQ(engine.GetActiveSceneIndex(), 1);
    EXPECT_EQ(Object::FindIncludingDestroyed(droppedId), nullptr);
    EXPECT_EQ(Node::FindByName("Manager/KeptChild") != nullptr, true);
    EXPECT_NE(Node::FindByName("scene1"), nullptr);
    EXPECT_EQ(Node::FindByName("scene0"), nullptr);
    EXPECT_TRUE(kept->IsKeptAcrossScenes());
}

}  // namespace
