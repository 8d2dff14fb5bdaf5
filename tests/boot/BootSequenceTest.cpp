// Start-up from the first scene: Main → "Splash" → "Preload", with and without the splash view.
#include <gtest/gtest.h>

#include <algorithm>

#include "BootFixture.h"
#include "app/AppConst.h"
#include "boot/Main.h"
#include "boot/PreloadMediator.h"
#include "boot/PreloadView.h"
#include "engine/CanvasGroup.h"
#include "engine/Node.h"
#include "ui/LayerManager.h"

namespace hearth::boot_test {

using engine::Node;

int CountNamed(const std::vector<std::unique_ptr<Node>>& roots, const std::string& name) {
    int n = 0;
    std::vector<Node*> stack;
    for (auto& r : roots) stack.push_back(r.get());
    while (!stack.empty()) {
        Node* at = stack.back();
        stack.pop_back();
        if (at->IsDestroyed()) continue;
        n += at->GetName() == name;
        for (std::size_t i = 0; i < at->GetChildCount(); ++i) stack.push_back(at->GetChild(i));
    }
    return n;
}

int CountEverywhere(engine::Engine& e, const std::string& name) {
    return CountNamed(e.GetRoots(), name) + CountNamed(e.GetKeptRoots(), name);
}

TEST_F(BootTest, WithoutSplashPreloadFollowsSplashInTheFirstFrame) {
    engine.Step(DT);

    std::vector<std::string> boot;
    for (auto& t : Texts())
        if (t == "Facade Startup." || t == "App Splash..." || t == "App Preload...") boot.push_back(t);
    EXPECT_EQ(boot, (std::vector<std::string>{"Facade Startup.", "App Splash...", "App Preload..."}));
    EXPECT_EQ(FrameOf("App Preload..."), 1);
    EXPECT_EQ(CountEverywhere(engine, "SplashView"), 0);

    // The main node is the scene's root with Main; the layer manager lives there, initialized.
    Node* main = Facade().MainObject();
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main->Get<Main>(), nullptr);
    auto* layers = Facade().GetManager<LayerManager>();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetNode(), main);
    EXPECT_TRUE(layers->isInit);
    ASSERT_NE(layers->UIRoot(), nullptr);
    EXPECT_EQ(layers->ScreenSize(), glm::vec2(720.0f, 1280.0f));

    // The preload view sits under the UI root and its mediator stands for it.
    Node* view = layers->UIRoot()->GetNode()->Find("PreloadView");
    ASSERT_NE(view, nullptr);
    auto mediator = std::dynamic_pointer_cast<PreloadMediator>(Facade().RetrieveMediator(PreloadMediator::NAME));
    ASSERT_NE(mediator, nullptr);
    EXPECT_EQ(mediator->View(), view->Get<PreloadView>());

    // Device set-up done by Main.
    EXPECT_EQ(AppConst::AppID, engine::AppFacts::Shared().Identifier());
    EXPECT_EQ(engine::AppFacts::Shared().SleepTimeout(), engine::AppFacts::NEVER_SLEEP);
    EXPECT_EQ(engine::AppFacts::Shared().TargetFrameRate(), AppConst::GameFrameRate);
}

TEST_F(BootTest, SplashFadesInHoldsFadesOutThenPreload) {
    AppConst::IsShowSplash = true;
    engine.Step(DT);  // frame 1: the splash is made; its tweens count from the next frame

    auto* layers = Facade().GetManager<LayerManager>();
    ASSERT_NE(layers, nullptr);
    Node* splash = layers->UIRoot()->GetNode()->Find("SplashView");
    ASSERT_NE(splash, nullptr);
    engine::CanvasGroup* group = splash->Find("Group")->Get<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    engine::WeakRef<engine::CanvasGroup> groupRef(group);
    EXPECT_EQ(group->GetAlpha(), 0.0f);
    EXPECT_EQ(FrameOf("App Preload..."), -1);

    // The opacity at the moment "Preload" is sent (the group is still in memory until the end
    // of that frame).
    float alphaAtPreload = -1;
    onLine = [&](const Line& l) {
        if (l.text == "App Preload...") alphaAtPreload = group->GetAlpha();
    };

    const long long preloadFrame = 1 + 20;  // 2.5 s of counted frames
    for (long long frame = 2; frame < preloadFrame; ++frame) {
        engine.Step(DT);
        double t = (frame - 1) * DT;
        ASSERT_TRUE(groupRef) << "t=" << t;
        float alpha = groupRef->GetAlpha();
        if (t < 0.5)
            EXPECT_TRUE(alpha > 0.0f && alpha < 1.0f) << "t=" << t << " alpha=" << alpha;
        else if (t <= 2.0)
            EXPECT_EQ(alpha, 1.0f) << "t=" << t;
        else
            EXPECT_TRUE(alpha > 0.0f && alpha < 1.0f) << "t=" << t << " alpha=" << alpha;
        EXPECT_EQ(FrameOf("App Preload..."), -1) << "t=" << t;
    }

    engine.Step(DT);  // t = 2.5
    EXPECT_EQ(FrameOf("App Preload..."), preloadFrame);
    EXPECT_EQ(alphaAtPreload, 0.0f);
    EXPECT_FALSE(groupRef);
    EXPECT_EQ(CountEverywhere(engine, "SplashView"), 0);
    EXPECT_EQ(CountEverywhere(engine, "PreloadView"), 1);
    EXPECT_EQ(CountOf("App Preload..."), 1);
}

TEST_F(BootTest, FirstSceneLoadedAgainKeepsTheOneMainNode) {
    engine.Step(DT);
    Node* main = Facade().MainObject();
    ASSERT_NE(main, nullptr);
    auto* layers = Facade().GetManager<LayerManager>();
    // What the update controller does when it is created: the main node outlives scene loads.
    main->KeepAcrossScenes();

    ASSERT_TRUE(engine.LoadScene(0));
    EXPECT_EQ(CountEverywhere(engine, "Root"), 2);
    engine.Step(DT);
    engine.Step(DT);

    EXPECT_EQ(Facade().MainObject(), main);
    EXPECT_EQ(CountEverywhere(engine, "Root"), 1);
    EXPECT_EQ(Facade().GetManager<LayerManager>(), layers);
    std::vector<LayerManager*> all;
    main->GetAllInChildren(all, true);
    EXPECT_EQ(all.size(), 1u);
    EXPECT_EQ(CountOf("Facade Startup."), 1);
    EXPECT_EQ(CountOf("App Splash..."), 1);
}

TEST_F(BootTest, AddManagerReturnsTheRecordedOne) {
    engine.Step(DT);
    Node* main = Facade().MainObject();
    auto* first = Facade().GetManager<LayerManager>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Facade().AddManager<LayerManager>(), first);
    EXPECT_EQ(Facade().AddManager<LayerManager>(), first);
    std::vector<LayerManager*> all;
    main->GetAllInChildren(all, true);
    EXPECT_EQ(all.size(), 1u);
}

}  // namespace hearth::boot_test
