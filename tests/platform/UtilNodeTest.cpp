// Util's scene-node helpers, skeletal animations, debug overlay, screen conversions,
// reachability and media hooks, on the real engine.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/AppFacts.h"
#include "engine/Camera.h"
#include "engine/CanvasScaler.h"
#include "engine/Canvas.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/NodeTemplate.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Time.h"
#include "engine/UIRect.h"
#include "app/Util.h"
#include "support/TestSupport.h"

namespace hearth {
namespace {

using namespace engine;
using test::LogCapture;

struct Marker : Component {
    int id = 0;
};
struct Special : Marker {};

// Records the order in which nodes are torn down.
struct DestroyProbe : Component {
    std::vector<std::string>* order = nullptr;
    void OnDestroy() override {
        if (order) order->push_back(GetNode()->GetName());
    }
};

class UtilNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineComponents();
        ComponentRegistry::Register<Marker>("UtilTestMarker");
        // root ─ A ─ B ─ C
        //      └ Sibling ─ X
        root = Node::Create("root");
        a = Node::Create("A", root);
        b = Node::Create("B", a);
        c = Node::Create("C", b);
        sibling = Node::Create("Sibling", root);
        x = Node::Create("X", sibling);
    }
    void TearDown() override {
        SkeletonRuntime::Clear();
        AppFacts::Shared().Reset();
    }
    Engine engine;
    Node *root, *a, *b, *c, *sibling, *x;
};

TEST_F(UtilNodeTest, LookupsByPath) {
    EXPECT_EQ(Util::Find(root->GetTransform(), "A/B"), b->GetTransform());
    EXPECT_EQ(Util::Find(root->GetTransform(), "A/Missing"), nullptr);
    EXPECT_EQ(Util::Find(nullptr, "A"), nullptr);
    EXPECT_EQ(Util::Child(a, "B/C"), c);
    EXPECT_EQ(Util::Child(a->GetTransform(), "B/C"), c);
    EXPECT_EQ(Util::Child(a, "C"), nullptr);  // a path, not a deep search
    EXPECT_EQ(Util::Child(static_cast<Node*>(nullptr), "B"), nullptr);
    EXPECT_EQ(Util::Peer(a, "Sibling/X"), x);
    EXPECT_EQ(Util::Peer(b->GetTransform(), "B/C"), c);  // below B's parent A
    EXPECT_EQ(Util::Peer(root, "A"), nullptr);           // a root has no parent
    b->Destroy();
    EXPECT_EQ(Util::Child(root, "A/B"), nullptr);  // destruction requested: gone at once
    EXPECT_EQ(Util::Peer(c, "C"), nullptr);
}

TEST_F(UtilNodeTest, GetComponentsAtAPath) {
    auto* onC = c->Add<Marker>();
    EXPECT_EQ(Util::Get<Marker>(root, "A/B/C"), onC);
    EXPECT_EQ(Util::Get<Marker>(root->GetTransform(), "A/B/C"), onC);
    EXPECT_EQ(Util::Get<Marker>(a->Add<DestroyProbe>(), "B/C"), onC);  // from a component
    EXPECT_EQ(Util::Get<Marker>(root, "A/B"), nullptr);
    EXPECT_EQ(Util::Get<Marker>(root, "A/Nope"), nullptr);
    EXPECT_EQ(Util::Get<Marker>(static_cast<Node*>(nullptr), ""), nullptr);
    EXPECT_EQ(Util::Get<Marker>(static_cast<Transform*>(nullptr), ""), nullptr);
    EXPECT_EQ(Util::Get(root, "A/B/C", "UtilTestMarker"), onC);
    EXPECT_EQ(Util::Get(root, "A/B/C", "Camera"), nullptr);
}

TEST_F(UtilNodeTest, AddReplacesEveryComponentOfTheType) {
    auto* first = b->Add<Marker>();
    auto* second = b->Add<Special>();  // a Marker too
    auto* added = Util::Add<Marker>(b);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(b->Get<Marker>(), added);
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_TRUE(second->IsDestroyed());
    engine.Step(0.016);
    std::vector<Marker*> left;
    b->GetAllInChildren(left, true);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], added);
    EXPECT_EQ(Util::Add<Marker>(static_cast<Node*>(nullptr)), nullptr);

    auto* byName = Util::Add(b, "UtilTestMarker");
    ASSERT_NE(byName, nullptr);
    engine.Step(0.016);
    left.clear();
    b->GetAllInChildren(left, true);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0], byName);
    LogCapture log;
    EXPECT_EQ(Util::Add(b, "NoSuchType"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "NoSuchType"));
}

TEST_F(UtilNodeTest, ClearChildDestroysFromLastToFirst) {
    std::vector<std::string> order;
    for (const char* name : {"one", "two", "three"}) Node::Create(name, x)->Add<DestroyProbe>()->order = &order;
    Util::ClearChild(x->GetTransform());
    EXPECT_EQ(Util::Child(x, "two"), nullptr);
    engine.Step(0.016);
    EXPECT_EQ(order, (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_EQ(x->GetChildCount(), 0u);
    Util::ClearChild(static_cast<Node*>(nullptr));
}

TEST_F(UtilNodeTest, AddChildInstantiatesATemplateUnderTheParent) {
    std::string error;
    auto prefab = NodeTemplate::Parse("Hero", R"({
        "name": "Hero",
        "components": [{"type": "SkeletonAnimation", "skeletonDataName": "hero", "animationName": "idle"}],
        "children": [{"name": "Shadow"}]
    })",
                                      &error);
    ASSERT_TRUE(prefab) << error;
    Node* hero = Util::AddChild(b->GetTransform(), prefab.get());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetParent(), b);
    EXPECT_EQ(Util::Child(root, "A/B/Hero/Shadow"), hero->Find("Shadow"));
    auto* anim = Util::AddChild<SkeletonAnimation>(b->GetTransform(), prefab.get());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->animationName, "idle");
    EXPECT_EQ(b->GetChildCount(), 3u);
    LogCapture log;
    EXPECT_EQ(Util::AddChild(b->GetTransform(), nullptr), nullptr);
}

class UtilSkeletonTest : public UtilNodeTest {
protected:
    void SetUp() override {
        UtilNodeTest::SetUp();
        // "idle" lasts 12 frames (0.5 s at 24 frames a second), "attack" 24 (1 s).
        const char* skeleton = R"({"frameRate": 24, "armature": [{"name": "hero",
            "bone": [{"name": "root"}],
            "slot": [{"name": "body", "parent": "root"}],
            "skin": [{"slot": [{"name": "body", "display": [{"name": "body"}]}]}],
            "animation": [{"name": "idle", "duration": 12}, {"name": "attack", "duration": 24}]}]})";
        const char* atlas = R"({"imagePath": "hero.png", "width": 4, "height": 4,
            "SubTexture": [{"name": "body", "x": 0, "y": 0, "width": 4, "height": 4}]})";
        std::string error;
        ASSERT_TRUE(SkeletonRuntime::Load("hero", skeleton, atlas, nullptr, &error)) << error;
        anim = c->Add<SkeletonAnimation>();
        anim->skeletonDataName = "hero";
        anim->animationName = "attack";
    }
    void Frames(int count, double dt = 0.25) {
        for (int i = 0; i < count; ++i) engine.Step(dt);
    }
    SkeletonAnimation* anim = nullptr;
};

TEST_F(UtilSkeletonTest, CallbackAfterAllPlaysOnce) {
    int calls = 0;
    Util::PlaySkeletonAnimation(c, 2, [&] { ++calls; });
    EXPECT_EQ(anim->CurrentAnimation(), "attack");
    Frames(7);  // 1.75 s of the 2 s
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(anim->IsPlaying());
    Frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(anim->IsPlaying());
    Util::PlaySkeletonAnimation(c);  // a later play does not call the old callback again
    Frames(8);
    EXPECT_EQ(calls, 1);
}

TEST_F(UtilSkeletonTest, PlayFollowsFrameTimeAndTheConfiguredLoop) {
    int calls = 0;
    Time::SetTimeScale(0.5);
    Util::PlaySkeletonAnimation(c, 1, [&] { ++calls; });
    Frames(7);  // 0.875 s of the 1 s "attack" in scaled time
    EXPECT_EQ(calls, 0);
    Frames(1);
    EXPECT_EQ(calls, 1);
    Time::SetTimeScale(1);

    anim->loop = true;
    anim->animationName = "idle";
    Util::PlaySkeletonAnimation(c);
    Frames(20);
    EXPECT_TRUE(anim->IsPlaying());  // a looping play never completes
    Util::StopSkeletonAnimation(c);
    EXPECT_FALSE(anim->IsPlaying());
}

TEST_F(UtilSkeletonTest, StoppedPlayNeverCallsBack) {
    int stopped = 0, later = 0;
    Util::PlaySkeletonAnimation(c, 1, [&] { ++stopped; });
    Frames(2);
    Util::StopSkeletonAnimation(c);
    Util::PlaySkeletonAnimation(c, 1, [&] { ++later; });
    Frames(4);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(later, 1);
}

TEST_F(UtilSkeletonTest, NodesWithoutAnimationAndRemovedData) {
    int calls = 0;
    Util::PlaySkeletonAnimation(b, 1, [&] { ++calls; });
    Util::PlaySkeletonAnimation(nullptr);
    Util::StopSkeletonAnimation(b);
    Frames(8);
    EXPECT_EQ(calls, 0);

    auto data = SkeletonRuntime::FindSkeletonData("hero");
    auto atlas = SkeletonRuntime::FindAtlas("hero");
    Util::RemoveSkeletonAnimation("hero");
    EXPECT_TRUE(data->disposed);
    EXPECT_TRUE(atlas->disposed);
    EXPECT_EQ(SkeletonRuntime::FindSkeletonData("hero"), nullptr);
    EXPECT_EQ(SkeletonRuntime::FindAtlas("hero"), nullptr);
    LogCapture log;
    Util::PlaySkeletonAnimation(c, 1, [&] { ++calls; });
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_TRUE(log.Contains(LogLevel::Warn, "\"attack\""));
}

TEST_F(UtilNodeTest, LogUIKeepsTheNewestLinesOnTheOverlayNode) {
    Util::LogUI("first");
    Util::LogUI("second");
    Node* node = Node::FindByName(DebugOverlay::NODE_NAME);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->IsKeptAcrossScenes());
    auto* overlay = node->Get<DebugOverlay>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->Lines(), (std::deque<std::string>{"first", "second"}));
    for (std::size_t i = 0; i < DebugOverlay::MAX_LINES + 5; ++i) Util::LogUI("line " + std::to_string(i));
    EXPECT_EQ(overlay->Lines().size(), DebugOverlay::MAX_LINES);
    EXPECT_EQ(overlay->Lines().front(), "line 5");
    EXPECT_EQ(engine.GetKeptRoots().size(), 1u);  // one overlay, however many lines
}

TEST(UtilOverlayTest, LogUIWithoutAnEngineGoesToTheLog) {
    LogCapture log;
    Util::LogUI("no screen yet");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "no screen yet"));
}

TEST_F(UtilNodeTest, ScreenPointsThroughTheMainCamera) {
    Node* ui = Node::Create("Panel", nullptr, Node::Kind::UI);
    UIRect* rect = ui->GetRect();
    rect->SetAnchoredPosition({1.0f, 2.0f});
    rect->SetLocalScale({2.0f, 2.0f, 1.0f});

    // Without a main camera the screen point is the world point (overlay canvas).
    EXPECT_EQ(Util::ScreenPointToWorld(rect, {5, 6}), glm::vec2(5, 6));
    EXPECT_EQ(Util::ScreenPointToLocal(rect, {5, 6}), glm::vec2(2, 2));

    Node* camNode = Node::Create("Main Camera");
    camNode->SetTag("MainCamera");
    camNode->GetTransform()->SetLocalPosition({0, 0, -10});
    camNode->Add<Camera>();  // 6.4 units above and below: 0.01 unit per pixel on 720x1280
    struct Case {
        glm::vec2 screen, world, local;
    };
    const std::vector<Case> cases = {
        {{360, 640}, {0, 0}, {-0.5f, -1.0f}},
        {{460, 840}, {1, 2}, {0, 0}},
        {{560, 640}, {2, 0}, {0.5f, -1.0f}},
    };
    for (const auto& c : cases) {
        glm::vec2 world = Util::ScreenPointToWorld(rect, c.screen);
        glm::vec2 local = Util::ScreenPointToLocal(rect, c.screen);
        EXPECT_NEAR(world.x, c.world.x, 1e-4f);
        EXPECT_NEAR(world.y, c.world.y, 1e-4f);
        EXPECT_NEAR(local.x, c.local.x, 1e-4f);
        EXPECT_NEAR(local.y, c.local.y, 1e-4f);
        EXPECT_EQ(Util::ScreenPointToLocalPoint(rect, c.screen), local);
    }
    // A rect turned edge-on to the view has no point under the screen point.
    rect->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    EXPECT_EQ(Util::ScreenPointToLocal(rect, {460, 840}), glm::vec2(0));
    EXPECT_EQ(Util::ScreenPointToLocal(nullptr, {1, 1}), glm::vec2(0));
}

// A button on the host's UI canvas (root canvas with its scaler, a layer, the scene camera beside
// it): screen points and the button's own space convert both ways, on the reference screen and
// on a screen half its size, where one canvas unit is half a pixel.
TEST_F(UtilNodeTest, ScreenPointsOnAScaledCanvasRoundTrip) {
    struct Case {
        const char* name;
        int width, height;
        glm::vec2 anchored;  // the button's place in the layer, canvas units from its centre
        glm::vec2 centre;    // where that is on the screen, pixels from the lower left
        float pixelsPerUnit;
    };
    const Case cases[] = {
        {"reference screen", 720, 1280, {0, -160}, {360, 480}, 1.0f},
        {"half-size screen", 360, 640, {0, -160}, {180, 240}, 0.5f},
        {"wide screen, matched by width", 1080, 1280, {100, 0}, {690, 640}, 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppFacts::Shared().SetScreenSize(c.width, c.height);
        Node* uiRoot = Node::Create("UIRoot", nullptr, Node::Kind::UI);
        uiRoot->Add<Canvas>();
        uiRoot->Add<CanvasScaler>()->Refresh();
        Node* layer = Node::Create("UIModule", uiRoot, Node::Kind::UI);
        layer->GetRect()->SetAnchorMin({0, 0});
        layer->GetRect()->SetAnchorMax({1, 1});
        layer->GetRect()->SetSizeDelta({0, 0});
        layer->Add<Canvas>()->overrideSorting = true;
        Node* button = Node::Create("Button", layer, Node::Kind::UI);
        UIRect* rect = button->GetRect();
        rect->SetAnchoredPosition(c.anchored);
        rect->SetSizeDelta({200, 80});
        Node* camNode = Node::Create("Main Camera");
        camNode->SetTag("MainCamera");
        camNode->GetTransform()->SetLocalPosition({0, 0, -10});
        camNode->Add<Camera>();

        // The corners are in screen pixels: their middle is the button's centre on screen.
        auto corners = rect->GetWorldCorners();
        glm::vec3 middle = (corners[0] + corners[2]) * 0.5f;
        EXPECT_NEAR(middle.x, c.centre.x, 1e-3f);
        EXPECT_NEAR(middle.y, c.centre.y, 1e-3f);
        EXPECT_NEAR(corners[2].x - corners[0].x, 200 * c.pixelsPerUnit, 1e-3f);

        const glm::vec2 locals[] = {{0, 0}, {100, 40}, {-100, -40}, {37.5f, -12.25f}};
        for (glm::vec2 local : locals) {
            glm::vec2 screen = glm::vec2(rect->TransformPoint(glm::vec3(local, 0.0f)));
            EXPECT_NEAR(screen.x, c.centre.x + local.x * c.pixelsPerUnit, 1e-3f);
            EXPECT_NEAR(screen.y, c.centre.y + local.y * c.pixelsPerUnit, 1e-3f);
            glm::vec2 back = Util::ScreenPointToLocal(rect, screen);
            EXPECT_NEAR(back.x, local.x, 1e-3f);
            EXPECT_NEAR(back.y, local.y, 1e-3f);
            EXPECT_EQ(Util::ScreenPointToLocalPoint(rect, screen), back);
            glm::vec2 world = Util::ScreenPointToWorld(rect, screen);
            EXPECT_NEAR(world.x, screen.x, 1e-3f);
            EXPECT_NEAR(world.y, screen.y, 1e-3f);
        }
        engine.DestroyImmediate(uiRoot);
        engine.DestroyImmediate(camNode);
    }
}

TEST(UtilDeviceTest, ReachabilityFromTheDeviceFacts) {
    struct Case {
        const char* reachability;
        bool available, wifi;
    };
    for (const Case& c : {Case{"none", false, false}, Case{"carrier", true, false}, Case{"wifi", true, true}}) {
        SCOPED_TRACE(c.reachability);
        ASSERT_TRUE(AppFacts::Shared().LoadProfileText(std::string(R"({"reachability": ")") + c.reachability + "\"}"));
        EXPECT_EQ(Util::NetAvailable(), c.available);
        EXPECT_EQ(Util::IsWifi(), c.wifi);
    }
    AppFacts::Shared().Reset();
}

TEST(UtilDeviceTest, MediaAndMemoryHooks) {
    LogCapture log;
    Util::PlayMovie("intro.mp4");  // headless: no backend
    EXPECT_TRUE(log.Contains("\"intro.mp4\""));
    std::vector<std::string> calls;
    Util::SetMovieHandler([&](const std::string& name) { calls.push_back("movie " + name); });
    Util::PlayMovie("intro.mp4");
    Util::SetMovieHandler(nullptr);

    Util::ClearMemory();  // no steps installed: nothing happens
    Util::SetUnusedAssetUnloader([&] { calls.push_back("unload"); });
    Util::SetGarbageCollector([&] { calls.push_back("collect"); });
    Util::ClearMemory();
    Util::SetGarbageCollector(nullptr);
    Util::SetUnusedAssetUnloader(nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"movie intro.mp4", "collect", "unload"}));
    Util::CopyText("nothing happens");
}

}  // namespace
}  // namespace hearth
