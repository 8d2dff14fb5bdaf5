// The skeleton reader and posing: real DragonBones JSON files written for these tests, posed at
// chosen times, with the engine stepping a fixed dt for plays and events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/SkeletonAnimation.h"

namespace hearth::engine {
namespace {

// A chain root → upper → lower → hand, 10 frames a second. "bend" (1 s) scales the root from
// 1 to 2 along x and turns upper from 0° to 90°, both linearly; lower steps 20 px along its x
// at 0.5 s. Slots a, b, c draw in that order until 0.5 s, when a moves two places up; c's
// region hides at 0.5 s and b fades from alpha 1 to 0.5.
const char* CHAIN = R"({
  "frameRate": 10, "name": "chain",
  "armature": [{
    "name": "chain",
    "bone": [
      {"name": "root"},
      {"name": "upper", "parent": "root"},
      {"name": "lower", "parent": "upper", "transform": {"x": 100}},
      {"name": "hand", "parent": "lower", "transform": {"x": 50}}
    ],
    "slot": [
      {"name": "a", "parent": "root"},
      {"name": "b", "parent": "upper"},
      {"name": "c", "parent": "hand"}
    ],
    "skin": [{"name": "", "slot": [
      {"name": "a", "display": [{"name": "square"}]},
      {"name": "b", "display": [{"name": "square", "transform": {"x": 10}}]},
      {"name": "c", "display": [{"name": "square"}]}
    ]}],
    "animation": [{
      "name": "bend", "duration": 10, "playTimes": 2,
      "bone": [
        {"name": "root", "scaleFrame": [{"duration": 10, "tweenEasing": 0, "x": 1}, {"duration": 0, "x": 2}]},
        {"name": "upper", "rotateFrame": [{"duration": 10, "tweenEasing": 0, "rotate": 0}, {"duration": 0, "rotate": 90}]},
        {"name": "lower", "translateFrame": [{"duration": 5, "x": 0}, {"duration": 5, "x": 20}]}
      ],
      "slot": [
        {"name": "b", "colorFrame": [{"duration": 10, "tweenEasing": 0}, {"duration": 0, "value": {"aM": 50}}]},
        {"name": "c", "displayFrame": [{"duration": 5, "value": 0}, {"duration": 5, "value": -1}]}
      ],
      "frame": [{"duration": 5, "events": [{"name": "start"}]}, {"duration": 5, "event": "hit"}],
      "zOrder": {"frame": [{"duration": 5}, {"duration": 5, "zOrder": [0, 2]}]}
    }, {
      "name": "curved", "duration": 4,
      "bone": [{"name": "upper", "rotateFrame": [
        {"duration": 2, "curve": [0.42, 0, 0.58, 1], "rotate": 0}, {"duration": 2, "tweenEasing": 1, "rotate": 100},
        {"duration": 0, "rotate": 200}]}]
    }, {
      "name": "wrap", "duration": 4,
      "bone": [{"name": "upper", "rotateFrame": [
        {"duration": 2, "tweenEasing": 0, "rotate": 170}, {"duration": 2, "tweenEasing": 0, "clockwise": 1, "rotate": -170},
        {"duration": 0, "rotate": 180}]}]
    }]
  }]
})";

const char* ATLAS = R"({"imagePath": "chain.png", "width": 8, "height": 4,
  "SubTexture": [{"name": "square", "x": 4, "y": 0, "width": 4, "height": 2}]})";

class SkeletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEngineComponents();
        std::string error;
        ASSERT_TRUE(SkeletonRuntime::Load("chain", CHAIN, ATLAS, nullptr, &error)) << error;
        data = SkeletonRuntime::FindSkeletonData("chain");
        bend = data->FindAnimation("bend");
        ASSERT_NE(bend, nullptr);
    }
    void TearDown() override { SkeletonRuntime::Clear(); }
    glm::vec2 Origin(const SkeletonAnimationData* anim, float t, int bone) {
        data->PoseBones(anim, t, world);
        return world[static_cast<std::size_t>(bone)].Apply({0, 0});
    }
    Engine engine;
    std::shared_ptr<SkeletonData> data;
    const SkeletonAnimationData* bend = nullptr;
    std::vector<SkeletonMatrix> world;
};

TEST_F(SkeletonTest, ChainIsPosedThroughItsParents) {
    struct Case {
        float time;
        int bone;
        glm::vec2 expected;
    } cases[] = {
        {0.0f, 2, {100, 0}},  // setup: 100 px along the root
        {0.0f, 3, {150, 0}},
        {0.25f, 2, {125 * 0.92388f, 38.2683f}},                // scale 1.25, upper at 22.5°, lower not moved yet
        {0.5f, 2, {1.5f * 120 * 0.707107f, 120 * 0.707107f}},  // 1.5, 45°, lower's step: 120 along upper
        {1.0f, 3, {0, 170}},  // 90°, scale 2 along x only moves nothing off the y axis
        {5.0f, 3, {0, 170}},  // after the last key it holds
    };
    for (const Case& c : cases) {
        glm::vec2 p = Origin(bend, c.time, c.bone);
        SCOPED_TRACE("t=" + std::to_string(c.time) + " bone " + std::to_string(c.bone));
        EXPECT_NEAR(p.x, c.expected.x, 0.01f);
        EXPECT_NEAR(p.y, c.expected.y, 0.01f);
    }
    glm::vec2 setup = Origin(nullptr, 0.7f, 3);
    EXPECT_NEAR(setup.x, 150, 1e-4);
}

TEST_F(SkeletonTest, CurvesShapeTheValueBetweenKeys) {
    const SkeletonAnimationData* curved = data->FindAnimation("curved");
    ASSERT_NE(curved, nullptr);
    // Rotation of upper moves lower's origin; recover the angle from it.
    auto angle = [&](float t) {
        glm::vec2 p = Origin(curved, t, 2);
        return std::atan2(p.y, p.x) * 180.0f / 3.14159265f;
    };
    // Keys at 0, 0.2 and 0.4 s.
    EXPECT_NEAR(angle(0.05f), 100 * 0.129162f, 0.01f);  // ease in-out Bézier at a quarter
    EXPECT_NEAR(angle(0.1f), 100 * 0.5f, 0.01f);        // symmetric: half way at half time
    EXPECT_NEAR(angle(0.2f), 100, 0.01f);
    EXPECT_NEAR(angle(0.3f), 100 + 100 * 0.75f, 0.01f);  // tweenEasing 1 eases out: 2t - t²

    // Rotations: 170° to -170° the short way (through 180°), then clockwise 1 from -170° to
    // 180°: +350° rather than the short -10° (half way: 5°).
    const SkeletonAnimationData* wrap = data->FindAnimation("wrap");
    ASSERT_NE(wrap, nullptr);
    auto wrapped = [&](float t) {
        glm::vec2 p = Origin(wrap, t, 2);
        return std::atan2(p.y, p.x) * 180.0f / 3.14159265f;
    };
    EXPECT_NEAR(std::abs(wrapped(0.1f)), 180.0f, 0.01f);
    EXPECT_NEAR(wrapped(0.3f), 5.0f, 0.01f);

    SkeletonCurve stepped;
    EXPECT_EQ(stepped.Apply(0.9f), 0.0f);
    SkeletonCurve in{SkeletonCurve::Kind::Eased, -1.0f, {}};
    EXPECT_NEAR(in.Apply(0.5f), 0.25f, 1e-6);
    SkeletonCurve twoSegments{
        SkeletonCurve::Kind::Bezier, 0, {{0.1f, 0.1f}, {0.4f, 0.4f}, {0.5f, 0.8f}, {0.6f, 0.8f}, {0.9f, 0.9f}}};
    EXPECT_NEAR(twoSegments.Apply(0.5f), 0.8f, 1e-3);  // at its middle anchor
    EXPECT_LT(twoSegments.Apply(0.25f), twoSegments.Apply(0.5f));
    EXPECT_NEAR(twoSegments.Apply(1.0f), 1.0f, 1e-3);
}

TEST_F(SkeletonTest, DrawOrderDisplayAndColourFollowTheSlotTimelines) {
    std::vector<int> order;
    data->DrawOrder(bend, 0.2f, order);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    data->DrawOrder(bend, 0.6f, order);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));

    auto atlas = SkeletonRuntime::FindAtlas("chain");
    std::vector<SkeletonQuad> quads;
    data->Pose(bend, 0.0f, atlas.get(), quads);
    ASSERT_EQ(quads.size(), 3u);
    // Slot a's square (4 × 2 px, centred on the root): texture's right half, top rows.
    EXPECT_EQ(quads[0].corners[0], glm::vec2(-2, 1));  // lower-left in y-down pixels
    EXPECT_EQ(quads[0].corners[2], glm::vec2(2, -1));  // upper-right
    EXPECT_EQ(quads[0].uv[0], glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(quads[0].uv[2], glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(quads[1].corners[0], glm::vec2(8, 1));    // b's display sits 10 px along upper
    EXPECT_EQ(quads[2].corners[0], glm::vec2(148, 1));  // c on the hand
    data->Pose(bend, 0.2f, atlas.get(), quads);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_NEAR(quads[1].color.a, 0.9f, 1e-4);

    data->Pose(bend, 0.6f, atlas.get(), quads);
    ASSERT_EQ(quads.size(), 2u);  // c hidden; b then a
    EXPECT_NEAR(quads[0].color.a, 0.7f, 1e-4);
    EXPECT_EQ(quads[1].color.a, 1.0f);
    EXPECT_NEAR(quads[1].corners[0].x, -2 * 1.6f, 1e-4);  // a on the root, scaled 1.6 along x
}

TEST_F(SkeletonTest, EventsThenCompleteInPlayTime) {
    Node* node = Node::Create("hero");
    auto* anim = node->Add<SkeletonAnimation>();
    anim->skeletonDataName = "chain";
    anim->animationName = "bend";
    std::vector<std::string> heard;
    anim->AddEventListener([&](SkeletonAnimation&, const std::string& e) { heard.push_back(e); });
    anim->AddCompleteListener([&](SkeletonAnimation&, int) { heard.push_back("complete"); });
    EXPECT_GT(anim->Play(), 0);  // playTimes 2 from the file
    std::vector<std::string> perFrame;
    for (int i = 0; i < 10; ++i) {
        heard.clear();
        engine.Step(0.25);
        std::string line;
        for (auto& h : heard) line += h + " ";
        perFrame.push_back(line);
    }
    EXPECT_EQ(perFrame,
              (std::vector<std::string>{"start ", "", "hit ", "", "start ", "", "hit ", "complete ", "", ""}));
    EXPECT_FALSE(anim->IsPlaying());
    EXPECT_EQ(anim->GetQuads().size(), 2u);  // holds the last pose: c hidden
    anim->Stop();
    EXPECT_EQ(anim->GetQuads().size(), 3u);  // back to the setup pose
}

struct BadFile {
    const char* name;
    std::string skeleton;  // empty: CHAIN
    std::string atlas;     // empty: ATLAS
    const char* message;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class SkeletonBadFiles : public ::testing::TestWithParam<BadFile> {};

TEST_P(SkeletonBadFiles, AreRefusedNamingTheField) {
    const BadFile& f = GetParam();
    std::string error;
    EXPECT_FALSE(SkeletonRuntime::Load("bad", f.skeleton.empty() ? CHAIN : f.skeleton,
                                       f.atlas.empty() ? ATLAS : f.atlas, nullptr, &error));
    EXPECT_NE(error.find(f.message), std::string::npos) << error;
    EXPECT_EQ(SkeletonRuntime::FindSkeletonData("bad"), nullptr);
    EXPECT_EQ(SkeletonRuntime::FindAtlas("bad"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Reader, SkeletonBadFiles,
    ::testing::Values(
        BadFile{"NotJson", "{\"armature\": [", "", "skeleton \"bad\": (file): not JSON"},
        BadFile{"NoArmature", R"({"armature": []})", "", "armature: missing or empty"},
        BadFile{"ParentAfterChild", Replace(CHAIN, R"({"name": "root"},)", R"({"name": "root", "parent": "hand"},)"),
                "", "armature[0].bone[0].parent: no earlier bone \"hand\""},
        BadFile{"SlotOnNoBone", Replace(CHAIN, R"("a", "parent": "root")", R"("a", "parent": "nobody")"), "",
                "armature[0].slot[0].parent: no bone \"nobody\""},
        BadFile{"NumberAsText", Replace(CHAIN, R"({"x": 100})", R"({"x": "100"})"), "",
                "armature[0].bone[2].transform.x: not a number"},
        BadFile{"TimelineOfNoBone",
                Replace(CHAIN, R"({"name": "lower", "translateFrame")", R"({"name": "elbow", "translateFrame")"), "",
                "armature[0].animation[0].bone[2].name: no bone \"elbow\""},
        BadFile{"ShortCurve", Replace(CHAIN, "[0.42, 0, 0.58, 1]", "[0.42, 0, 0.58]"), "",
                "armature[0].animation[1].bone[0].rotateFrame[0].curve: needs 4 + 6n numbers"},
        BadFile{"MeshDisplay",
                Replace(CHAIN, R"({"name": "a", "display": [{"name": "square")",
                        R"({"name": "a", "display": [{"type": "mesh", "name": "square")"),
                "", "armature[0].skin[0].slot[0].display[0].type"},
        BadFile{"NegativeDuration", Replace(CHAIN, R"("duration": 4,)", R"("duration": -4,)"), "",
                "armature[0].animation[1].duration: out of range"},
        BadFile{"ZOrderOfNoSlot", Replace(CHAIN, "[0, 2]", "[7, 2]"), "",
                "armature[0].animation[0].zOrder.frame[1].zOrder[0]: no such slot"},
        BadFile{"AtlasWithoutRegions", "", R"({"width": 8, "height": 4})",
                "skeleton atlas \"bad\": SubTexture: missing"},
        BadFile{"RegionOutsideTheImage", "", Replace(ATLAS, R"("x": 4)", R"("x": 6)"),
                "SubTexture[0].width: outside the image"},
        BadFile{"RotatedRegion", "", Replace(ATLAS, R"("x": 4,)", R"("x": 4, "rotated": true,)"),
                "SubTexture[0].rotated"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hearth::engine
