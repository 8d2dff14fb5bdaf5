// Keyframed animations on real node templates, stepped with a fixed frame time: interpolated
// values, the four wrap modes, events once per pass, stop and speed, sprite keys, and clips whose
// nodes go away.
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "TestSupport.h"
#include "engine/Animation.h"
#include "engine/CanvasGroup.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Image.h"
#include "engine/NodeClone.h"
#include "engine/NodeTemplate.h"
#include "engine/Sprite.h"
#include "engine/SpriteRenderer.h"
#include "engine/Texture.h"
#include "engine/UIRect.h"

using namespace hearth::engine;

namespace {

constexpr double DT = 0.25;  // exact in binary: times add up without drift

class AnimationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterEngineComponents(); }

    // A node "Actor" with an Animation holding `clips` (a JSON array) and the given fields, and
    // children "Body" (a sprite renderer) and "Panel" (a UI image under a canvas group).
    Animation* Build(const std::string& clips, const std::string& extra = R"("playAutomatically": false)") {
        std::string text = R"({"name": "Actor", "transform": {"position": [0, 0, 5]},
          "components": [{"type": "Animation", "clips": )" +
                           clips + (extra.empty() ? "" : ", " + extra) + R"(}],
          "children": [
            {"name": "Body", "components": [{"type": "SpriteRenderer"}]},
            {"name": "Panel", "rect": {}, "components": [{"type": "CanvasGroup"}, {"type": "Image"}]},
            {"name": "Icon", "rect": {}, "components": [{"type": "Image"}]}]})";
        std::string error;
        auto tpl = NodeTemplate::Parse("Actor", text, &error);
        EXPECT_TRUE(tpl) << error;
        if (!tpl) return nullptr;
        tpl->SetAssetResolver([this](const std::string& path, AssetType) -> AnyAsset {
            auto it = sprites.find(path);
            return it == sprites.end() ? AnyAsset() : AnyAsset(it->second);
        });
        actor = tpl->Instantiate(nullptr);
        return actor ? actor->Get<Animation>() : nullptr;
    }
    // The error line of a template whose Animation has these clips ("" when it builds).
    std::string ErrorOf(const std::string& clips) {
        std::string error;
        auto tpl = NodeTemplate::Parse(
            "Bad", R"({"name": "Bad", "components": [{"type": "Animation", "clips": )" + clips + "}]}", &error);
        if (!tpl) return error;
        hearth::test::LogCapture lines;
        if (tpl->Instantiate(nullptr)) return {};
        return lines.Lines().empty() ? "failed without a line" : lines.Lines()[0].text;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) engine.Step(DT);
    }
    float X() const { return actor->GetTransform()->GetLocalPosition().x; }
    // Records the events as "name@clip" in `fired`.
    void Record(Animation* a) {
        a->onEvent = [this](const std::string& e, const std::string& clip) {
            fired += (fired.empty() ? "" : " ") + e + "@" + clip;
        };
    }

    hearth::test::LogCapture log;
    Engine engine;
    Node* actor = nullptr;
    std::string fired;
    std::map<std::string, std::shared_ptr<Sprite>> sprites{{"Sprites/a.png", Sprite::Create(Texture::Create(2, 2))},
                                                           {"Sprites/b.png", Sprite::Create(Texture::Create(2, 2))}};
};

// Position x from 0 to 10 over one second, events at its start, middle and end.
const char* SWEEP = R"([{"name": "sweep", "curves": [{"property": "position", "keys": [
    {"time": 0, "value": [0, 0]}, {"time": 1, "value": [10, 0]}]}],
  "events": [{"time": 0, "name": "start"}, {"time": 0.5, "name": "mid"}, {"time": 1, "name": "end"}]}])";

TEST_F(AnimationTest, PropertiesInterpolateBetweenKeys) {
    Animation* a = Build(R"([{"name": "show", "curves": [
        {"property": "position", "keys": [{"time": 0, "value": [0, 0, 1]}, {"time": 1, "value": [10, 20, 3]},
                                          {"time": 2, "value": [10, 0, 3]}]},
        {"property": "scale", "keys": [{"time": 0, "value": 1}, {"time": 2, "value": [3, 5]}]},
        {"property": "rotation", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 90}]},
        {"path": "Body", "property": "color", "keys": [{"time": 0, "value": [1, 0, 0, 1]}, {"time": 1, "value": [0, 0, 1, 0]}]},
        {"path": "Panel", "property": "alpha", "keys": [{"time": 0.5, "value": 1}, {"time": 1.5, "value": 0}]},
        {"path": "Icon", "property": "alpha", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 1}]},
        {"path": "Panel", "property": "position", "keys": [{"time": 0, "value": [0, 0]}, {"time": 2, "value": [100, -50]}]}
      ]}])");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->Play("show"));
    Transform* t = actor->GetTransform();
    EXPECT_EQ(t->GetLocalPosition(), glm::vec3(0, 0, 1)) << "posed at once";
    struct Case {
        int steps;  // of 0.25 s, in total
        glm::vec3 position, scale;
        float rotation, bodyBlue, panelAlpha, iconAlpha;
        glm::vec2 panelAnchored;
    };
    const Case cases[] = {
        {2, {5, 10, 2}, {1.5f, 2, 1}, 45, 0.5f, 1, 0.25f, {25, -12.5f}},
        {4, {10, 20, 3}, {2, 3, 1}, 90, 1, 0.5f, 0.5f, {50, -25}},
        {6, {10, 10, 3}, {2.5f, 4, 1}, 90, 1, 0, 0.75f, {75, -37.5f}},
        {8, {10, 0, 3}, {3, 5, 1}, 90, 1, 0, 1, {100, -50}},
    };
    int done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        Steps(c.steps - done);
        done = c.steps;
        EXPECT_TRUE(glm::all(glm::epsilonEqual(t->GetLocalPosition(), c.position, 1e-4f)));
        EXPECT_TRUE(glm::all(glm::epsilonEqual(t->GetLocalScale(), c.scale, 1e-4f)));
        EXPECT_NEAR(t->GetLocalEulerAngles().z, c.rotation, 1e-3f);
        EXPECT_NEAR(actor->Find("Body")->Get<SpriteRenderer>()->GetColor().b, c.bodyBlue, 1e-4f);
        EXPECT_NEAR(actor->Find("Panel")->Get<CanvasGroup>()->GetAlpha(), c.panelAlpha, 1e-4f);
        EXPECT_FLOAT_EQ(actor->Find("Panel")->Get<Image>()->GetColor().a, 1) << "a canvas group takes the alpha";
        EXPECT_NEAR(actor->Find("Icon")->Get<Image>()->GetColor().a, c.iconAlpha, 1e-4f);
        EXPECT_TRUE(glm::all(
            glm::epsilonEqual(actor->Find("Panel")->GetRect()->GetAnchoredPosition(), c.panelAnchored, 1e-4f)));
    }
    EXPECT_FALSE(a->IsPlaying()) << "Once ends at the clip's end";
}

TEST_F(AnimationTest, TwoNumberPositionsKeepTheNodesZ) {
    Animation* a = Build(SWEEP);
    ASSERT_NE(a, nullptr);
    a->Play("sweep");
    Steps(2);
    EXPECT_EQ(actor->GetTransform()->GetLocalPosition(), glm::vec3(5, 0, 5));
}

TEST_F(AnimationTest, WrapModes) {
    struct Case {
        const char* mode;
        std::vector<float> x;  // after each 0.25 s step, for 3 s
        bool playingAtEnd;
    };
    const Case cases[] = {
        {"Once", {2.5, 5, 7.5, 10, 10, 10, 10, 10, 10, 10, 10, 10}, false},
        {"ClampForever", {2.5, 5, 7.5, 10, 10, 10, 10, 10, 10, 10, 10, 10}, true},
        {"Loop", {2.5, 5, 7.5, 0, 2.5, 5, 7.5, 0, 2.5, 5, 7.5, 0}, true},
        {"PingPong", {2.5, 5, 7.5, 10, 7.5, 5, 2.5, 0, 2.5, 5, 7.5, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Animation* a = Build(SWEEP, std::string(R"("playAutomatically": false, "wrapMode": ")") + c.mode + "\"");
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->Play("sweep"));
        std::vector<float> seen;
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            Steps(1);
            seen.push_back(X());
        }
        EXPECT_EQ(seen, c.x);
        EXPECT_EQ(a->IsPlaying(), c.playingAtEnd);
        EXPECT_EQ(a->IsPlaying("sweep"), c.playingAtEnd);
        actor->Destroy();
    }
}

TEST_F(AnimationTest, EventsFireOncePerPass) {
    struct Case {
        const char* mode;
        int steps;
        const char* events;
    };
    const Case cases[] = {
        {"Once", 12, "start mid end"},
        {"ClampForever", 12, "start mid end"},
        {"Loop", 8, "start mid end start mid end start"},
        // The turn belongs to the pass that reaches it: "end" once there, "start" once back home.
        {"PingPong", 8, "start mid end mid start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fired.clear();
        Animation* a = Build(SWEEP, std::string(R"("playAutomatically": false, "wrapMode": ")") + c.mode + "\"");
        ASSERT_NE(a, nullptr);
        a->onEvent = [this](const std::string& e, const std::string&) { fired += (fired.empty() ? "" : " ") + e; };
        a->Play("sweep");
        Steps(c.steps);
        EXPECT_EQ(fired, c.events);
        actor->Destroy();
    }
    // A frame longer than several passes fires every one of them, in order.
    fired.clear();
    Animation* a = Build(SWEEP, R"("playAutomatically": false, "wrapMode": "Loop")");
    Record(a);
    a->Play("sweep");
    engine.Step(2.25);
    EXPECT_EQ(fired, "start@sweep mid@sweep end@sweep start@sweep mid@sweep end@sweep start@sweep");
}

TEST_F(AnimationTest, SpeedStopAndTime) {
    Animation* a = Build(SWEEP, R"("playAutomatically": false, "wrapMode": "Loop", "speed": 2)");
    ASSERT_NE(a, nullptr);
    Record(a);
    a->Play("sweep");
    Steps(1);
    EXPECT_FLOAT_EQ(X(), 5);
    EXPECT_EQ(fired, "start@sweep mid@sweep");
    a->Stop();
    fired.clear();
    Steps(4);
    EXPECT_FLOAT_EQ(X(), 5) << "a stopped play keeps its pose";
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(fired, "");

    // Backwards from the start of a loop: the clip's end comes first.
    a->speed = -1;
    a->Play("sweep");
    fired.clear();
    Steps(1);
    EXPECT_FLOAT_EQ(X(), 7.5f);
    EXPECT_EQ(fired, "start@sweep end@sweep");
    Steps(1);
    EXPECT_EQ(fired, "start@sweep end@sweep mid@sweep");

    // Jumping in time poses at once and fires nothing; Play starts over.
    a->speed = 1;
    fired.clear();
    a->SetTime(0.25);
    EXPECT_FLOAT_EQ(X(), 2.5f);
    Steps(1);
    EXPECT_EQ(fired, "mid@sweep");
    a->speed = 0;
    Steps(3);
    EXPECT_FLOAT_EQ(X(), 5) << "speed 0 holds";
    EXPECT_TRUE(a->IsPlaying());
    for (float bad : {INFINITY, -INFINITY, NAN}) {
        a->speed = bad;
        Steps(1);
        EXPECT_FLOAT_EQ(X(), 5) << bad;
    }
    a->speed = 1e30f;  // finite, but beyond any play
    Steps(1);
    EXPECT_TRUE(a->IsPlaying());
}

TEST_F(AnimationTest, SpriteKeysStep) {
    Animation* a = Build(R"([{"name": "blink", "wrapMode": "Loop", "length": 1, "curves": [
        {"path": "Body", "property": "sprite", "keys": [{"time": 0, "value": "Sprites/a.png"},
          {"time": 0.5, "value": "Sprites/b.png"}, {"time": 0.75, "value": null}]},
        {"path": "Icon", "property": "sprite", "keys": [{"time": 0.25, "value": "Sprites/b.png"}]}]}])",
                         R"("clip": "blink")");
    ASSERT_NE(a, nullptr);
    auto* body = actor->Find("Body")->Get<SpriteRenderer>();
    auto* icon = actor->Find("Icon")->Get<Image>();
    EXPECT_EQ(body->GetSprite(), nullptr) << "not started yet";
    engine.Step(0);  // starts: plays "blink" by itself
    EXPECT_TRUE(a->IsPlaying("blink"));
    std::vector<std::shared_ptr<Sprite>> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(body->GetSprite());
        Steps(1);
    }
    const auto& A = sprites["Sprites/a.png"];
    const auto& B = sprites["Sprites/b.png"];
    EXPECT_EQ(seen, (std::vector<std::shared_ptr<Sprite>>{A, A, B, nullptr, A}));
    EXPECT_EQ(icon->GetSprite(), B) << "one key holds from the start";
}

TEST_F(AnimationTest, NodesThatGoAway) {
    Animation* a = Build(R"([{"name": "fade", "wrapMode": "Loop", "curves": [
        {"path": "Body", "property": "alpha", "keys": [{"time": 0, "value": 1}, {"time": 1, "value": 0}]},
        {"path": "Missing", "property": "scale", "keys": [{"time": 0, "value": 2}]},
        {"property": "position", "keys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [10, 0]}]}],
      "events": [{"time": 0.5, "name": "half"}, {"time": 0.75, "name": "later"}]}])");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->Play("fade"));
    EXPECT_TRUE(log.Contains("Animation \"fade\" on \"Actor\": no node \"Missing\""));
    actor->Find("Body")->Destroy();
    Steps(2);
    EXPECT_FLOAT_EQ(X(), 5) << "the other curves go on";

    // An event that destroys the animation's own node: nothing more fires, nothing breaks.
    a->onEvent = [this](const std::string& e, const std::string&) {
        fired += e + " ";
        actor->Destroy();
    };
    engine.Step(1.0);  // passes "later" and, in the next pass, "half"
    EXPECT_EQ(fired, "later ");
    Steps(4);
    EXPECT_EQ(fired, "later ");
    EXPECT_EQ(engine.GetRoots().size(), 0u) << "the node and its animation are gone";
    EXPECT_FALSE(log.Contains(hearth::engine::LogLevel::Error, ""));
}

TEST_F(AnimationTest, PlayAndStopInsideAnEventEndTheOldPass) {
    Animation* a = Build(R"([{"name": "one", "events": [{"time": 0.25, "name": "a"}, {"time": 0.5, "name": "b"}]},
                             {"name": "two", "events": [{"time": 0, "name": "c"}]}])");
    ASSERT_NE(a, nullptr);
    a->onEvent = [&](const std::string& e, const std::string& clip) {
        fired += e + "@" + clip + " ";
        if (e == "a") a->Play("two");
    };
    a->Play("one");
    engine.Step(0.5);
    EXPECT_EQ(fired, "a@one ") << "\"b\" belonged to the replaced play";
    engine.Step(0.25);
    EXPECT_EQ(fired, "a@one c@two ");
    EXPECT_FALSE(a->Play("nothing"));
    EXPECT_TRUE(log.Contains("Animation on \"Actor\": no clip \"nothing\""));
    EXPECT_EQ(a->CurrentClip(), "two");
}

TEST_F(AnimationTest, ACopyPlaysTheSameClips) {
    Animation* a = Build(SWEEP, R"("playAutomatically": false, "wrapMode": "PingPong", "speed": 2, "clip": "sweep")");
    ASSERT_NE(a, nullptr);
    Node* copy = Instantiate(actor, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* b = copy->Get<Animation>();
    EXPECT_EQ(b->GetClips().size(), 1u);
    EXPECT_EQ(b->wrapMode, WrapMode::PingPong);
    EXPECT_FLOAT_EQ(b->speed, 2);
    EXPECT_EQ(b->clip, "sweep");
    ASSERT_TRUE(b->Play());
    Steps(3);
    EXPECT_FLOAT_EQ(copy->GetTransform()->GetLocalPosition().x, 5);
    EXPECT_FLOAT_EQ(X(), 0) << "the original did not move";
}

TEST_F(AnimationTest, BadClipsAreRefusedWithTheirPlace) {
    struct Case {
        const char* clips;
        const char* error;
    };
    const Case cases[] = {
        {R"([{"curves": []}])", "0: a clip needs a name"},
        {R"([{"name": "x", "curves": [{"property": "size", "keys": [{"time": 0, "value": 1}]}]}])",
         "property: expected \"position\""},
        {R"([{"name": "x", "curves": [{"property": "alpha", "keys": []}]}])", "0/curves/0/keys: expected an array"},
        {R"([{"name": "x", "curves": [{"property": "alpha", "keys": [{"time": 1, "value": 1}, {"time": 0.5, "value": 0}]}]}])",
         "0/curves/0/keys/1/time: key times start at 0 or later and do not go back"},
        {R"([{"name": "x", "curves": [{"property": "color", "keys": [{"time": 0, "value": "red"}]}]}])",
         "0/curves/0/keys/0/value: expected an array of 4 numbers"},
        {R"([{"name": "x", "curves": [{"property": "position", "keys": [{"time": 0, "value": [0, 0]}, {"time": 1, "value": [0, 0, 1]}]}]}])",
         "every key of a position gives z, or none does"},
        {R"([{"name": "x", "length": 0.5, "events": [{"time": 1, "name": "late"}]}])", "0/length: shorter than"},
        {R"([{"name": "x", "wrapMode": "Forever"}])", "expected \"Default\", \"Once\""},
        {R"([{"name": "x"}, {"name": "x"}])", "1: a second clip named \"x\""},
        {R"([{"name": "x", "speed": 1}])", "0: unknown key \"speed\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clips);
        std::string error = ErrorOf(c.clips);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
