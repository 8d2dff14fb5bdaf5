// The tile-map scene through Lua: a real scene template with its blocking layer, a hero with its
// body, shadow and follower, taps injected into the input service, and the frame loop stepped by
// a fixed time (the wall clock follows the frames).
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/NodeTemplate.h"
#include "engine/Texture.h"
#include "engine/WallClock.h"
#include "script/ScriptFixture.h"

namespace hearth::scene_test {

using script_test::ScriptTest;

// An 8 x 14 map; the blocking layer paints (6, 0) and (6, 1).
const char* TOWN = R"({
  "name": "Town",
  "components": [
    {"type": "SceneController", "size": [8, 14], "block": "Block"},
    {"type": "BoxCollider2D", "size": [8, 14], "offset": [4, 7]}
  ],
  "children": [
    {"name": "Block", "components": [{"type": "Tilemap", "tiles": {"origin": [0, 0], "size": [8, 2],
      "palette": [{"texture": "Maps/tiles.png", "rect": [0, 0, 4, 4]}],
      "data": [0, 0, 0, 0, 0, 0, 1, 0,  0, 0, 0, 0, 0, 0, 1, 0]}}]},
    {"name": "VCam", "tag": "VirtualCamera", "components": [{"type": "VirtualCamera", "orthographicSize": 3}]},
    {"name": "trigger", "transform": {"position": [4.5, 10.5, 0]},
     "components": [{"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true}]},
    {"name": "shop_inn_x", "transform": {"position": [6.5, 10.5, 0]},
     "components": [{"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true}]}
  ]
})";

const char* HERO = R"({
  "name": "Hero",
  "components": [
    {"type": "Rigidbody2D", "bodyType": "Dynamic"},
    {"type": "BoxCollider2D", "size": [0.8, 0.8], "offset": [0.4, 0.4]},
    {"type": "CharacterData"},
    {"type": "MainCharacterAnimation", "anim": "Body", "shadow": "Shadow", "character": ""}
  ],
  "children": [
    {"name": "Body", "components": [{"type": "SpriteRenderer"}, {"type": "UISpriteRenderAnimation"}]},
    {"name": "Shadow", "components": [{"type": "SpriteRenderer"}]}
  ]
})";

const char* PET = R"({
  "name": "Pet",
  "components": [{"type": "CharacterData"}, {"type": "CharacterAnimation", "anim": "Body", "character": ""},
                 {"type": "CharacterFollower", "distance": 1, "speed": 5}],
  "children": [{"name": "Body", "components": [{"type": "SpriteRenderer"}, {"type": "UISpriteRenderAnimation"}]}]
})";

class SceneTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_TRUE(engine::AppFacts::Shared().LoadProfileText(R"({"screen": {"width": 720, "height": 1280}})"));
        engine::WallClock::UseFrameTime(1'700'000'000'000);
        // The boot's preload view would take the taps: these tests have no content to install.
        if (engine::Node* preload = engine::Node::FindByName("PreloadView")) preload->Destroy();
        auto tiles = engine::Texture::Create(4, 4);
        for (auto [name, text] : {std::pair{"Town", TOWN}, {"Hero", HERO}, {"Pet", PET}}) {
            std::string error;
            auto tpl = engine::NodeTemplate::Parse(name, text, &error);
            ASSERT_TRUE(tpl) << error;
            tpl->SetAssetResolver([tiles](const std::string&, engine::AssetType) { return engine::AnyAsset(tiles); });
            SetGlobal(name, tpl);
        }
    }
    void TearDown() override {
        engine::WallClock::UseSystem();
        ScriptTest::TearDown();
    }
    // Builds the scene with the hero at (x, y) and a log table `L` that callbacks append to.
    void Build(float x, float y, bool withHero = true) {
        Run("L = {}\n"
            "function log(s) L[#L + 1] = s end\n"
            "root = Engine.Object.Instantiate(Town)\n"
            "scene = root:GetComponent('SceneController')\n"
            "scene.speed = 2\n"
            "scene.onReady = function() log('ready') end\n"
            "scene.onClickScene = function(x, y) log('click ' .. x .. ' ' .. y) end\n");
        if (withHero)
            Run("hero = Engine.Object.Instantiate(Hero, root):GetComponent('MainCharacterAnimation')\n"
                "hero.Position = Engine.Vector3.New(" +
                std::to_string(x) + ", " + std::to_string(y) +
                ", 0)\n"
                "scene.mainCharacter = hero\n"
                "local function v(p) return string.format('(%g,%g)', p.x, p.y) end\n"
                "hero.onNextStep = function(a, b, t, kind) log('step ' .. kind .. ' ' .. v(a) .. ' ' .. v(b)) end\n"
                "hero.onStopStep = function(s, p, t) log('stop ' .. s .. ' ' .. v(p)) end\n"
                "hero.onEnterTrigger = function(a, b) log('enter ' .. a .. '|' .. b) end\n"
                "hero.onExitTrigger = function(a, b) log('exit ' .. a .. '|' .. b) end\n");
        engine.Step(DT);
    }
    void Tap(glm::vec2 world) {
        engine::Camera* cam = engine::Camera::Main();
        ASSERT_NE(cam, nullptr);
        glm::vec2 screen = cam->WorldToScreenPoint({world, 0}, {720, 1280});
        auto& input = engine.GetService<engine::Input>();
        input.Push(engine::InputEvent::Pointer(engine::InputEventType::PointerDown, screen));
        input.Push(engine::InputEvent::Pointer(engine::InputEventType::PointerUp, screen));
    }
    std::string Log() { return Eval("table.concat(L, '; ')"); }
    std::string Cells(const std::string& expr) {
        return Eval("(function() local t = {} for i, c in ipairs(" + expr +
                    ") do t[i] = c.X .. ',' .. c.Y end return table.concat(t, ' ') end)()");
    }
    std::string Points(const std::string& expr) {
        return Eval("(function() local t = {} for i, p in ipairs(" + expr +
                    ") do t[i] = string.format('%g,%g', p.x, p.y) end return table.concat(t, ' ') end)()");
    }
};

TEST_F(SceneTest, GridPathsAndCells) {
    Build(3.4f, 5.7f);
    EXPECT_EQ(Log(), "ready");
    EXPECT_EQ(Eval("root:Find('Block').activeSelf"), "false");
    struct Case {
        const char* what;
        const char* expr;
        const char* expected;
    } cases[] = {
        {"painted cell", "scene:CheckBlock(6, 1)", "true"},
        {"free cell", "scene:CheckBlock(5, 1)", "false"},
        {"left of the grid", "scene:CheckBlock(-1, 0)", "true"},
        {"right of the grid", "scene:CheckBlock(8, 0)", "true"},
        {"blocked destination", "#scene:FindPathRaw(6, 0)", "0"},
        {"own cell", "#scene:FindPathRaw(3, 5)", "1"},
        {"own cell, smoothed with its corner", "#scene:FindPath(3, 5)", "2"},
        {"other", "#scene:FindPathOther(Engine.Vector2.New(0.9, 0.5), Engine.Vector3.New(2.2, 0, 0))", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Eval(c.expr), c.expected);
    }
    EXPECT_EQ(Points("scene:FindPath(3, 5)"), "3.4,5 3,5");
    // Walls at (4,5), (4,6), (5,5), (5,6) leave one shortest route: up, then right.
    Run("for _, c in ipairs({{4,5},{4,6},{5,5},{5,6}}) do scene:BlockCell(c[1], c[2]) end");
    EXPECT_EQ(Cells("scene:FindPathRaw(5, 7)"), "3,5 3,6 3,7 4,7 5,7");
    EXPECT_EQ(Points("scene:FindPath(5, 7)"), "3.4,5 3.4,7 5,7");
    // Two equal routes round (1, 1): down comes before up.
    Run("hero.Position = Engine.Vector3.New(0.5, 1.5, 0); scene:BlockCell(1, 1)");
    EXPECT_EQ(Cells("scene:FindPathRaw(2, 1)"), "0,1 0,0 1,0 2,0 2,1");
    // A painted cell stays blocked for UnblockCell, not for UnblockCell2.
    Run("scene:UnblockCell(6, 0)");
    EXPECT_EQ(Eval("scene:CheckBlock(6, 0)"), "true");
    Run("scene:UnblockCell2(6, 0)");
    EXPECT_EQ(Eval("scene:CheckBlock(6, 0)"), "false");
    EXPECT_EQ(
        ErrorOf("scene:SetCellCost(1, 1, 0.5)")
                .find("Argument with value 0.5 is invalid. The cost of traversing a cell cannot be less than one") !=
            std::string::npos,
        true);
    // The cell type under the path library's namespace.
    EXPECT_EQ(Eval("PathFinding.Position.New(3, 4) + PathFinding.Position.New(1, 1)"), "Position: (4, 5)");
    EXPECT_EQ(Eval("PathFinding.Position.New(3, 4):Equals(PathFinding.Position.New(3, 4))"), "true");
    // Outside the grid: a log line and an empty path.
    log.Clear();
    EXPECT_EQ(Eval("#scene:FindPath(20, 3)"), "0");
    EXPECT_TRUE(log.Contains("The x-coordinate 20 is outside of the expected range [0...8])"));
}

TEST_F(SceneTest, TapsBecomeCellsUnlessOverUI) {
    Build(1, 1);
    Run("chr = Engine.Node.New('chr', root).transform\n"
        "chr.localPosition = Engine.Vector3.New(1, 12, 0)\n"
        "scene:AddChr(chr); scene.SortingTime = 0.1");
    Tap({2.99f, -0.01f});
    engine.Step(DT);  // 0.08 gathered
    EXPECT_EQ(Log(), "ready; click 2 -1");
    // A UI image over the scene takes the tap, and that frame does not count towards sorting.
    Run("local ui = Engine.Node.FindByName('UIRoot'):Find('UIPopup')\n"
        "cover = Engine.Node.New('cover', ui, true)\n"
        "cover:AddComponent('Image')\n"
        "cover.rect.sizeDelta = Engine.Vector2.New(2000, 2000)");
    Tap({4, 4});
    engine.Step(DT);  // over UI: nothing gathered
    EXPECT_EQ(Log(), "ready; click 2 -1");
    EXPECT_EQ(Eval("chr.localPosition.z"), "0");
    engine.Step(DT);  // 0.12 >= 0.1: sorted
    EXPECT_EQ(Eval("string.format('%.4f', chr.localPosition.z)"), "0.0120");
}

TEST_F(SceneTest, WalkReportsStepsAndStopsInOrder) {
    Build(0, 3);
    Run("local p = scene:FindPath(3, 4); scene:MovePath(p)");
    for (int i = 0; i < 100; ++i) engine.Step(0.1);
    // From (0,3): (0,3) is the own cell, then a leg of 3 along x and one of 1 up, at 2 units a
    // second. A report looks 1 s ahead while more than 1 s is left, else at the leg's end; the
    // frame that arrives starts the next leg and reports it, and so does that leg's first frame.
    EXPECT_EQ(Log(), "ready; step 0 (0,3) (2,3); step 0 (1,3) (3,3); step 0 (2,3) (3,3); step 0 (3,3) (3,4); "
                     "step 0 (3,3) (3,4); step 0 (3,4) (3,4); stop 3 (3,4)");
    EXPECT_EQ(Eval("hero.Direction"), "3");
    EXPECT_EQ(Eval("hero.IsMoving"), "false");
}

TEST_F(SceneTest, FollowerTrailsAndTriggersReportOnce) {
    Build(4, 8);
    Run("pet = Engine.Object.Instantiate(Pet, root)\n"
        "pet.transform.localPosition = Engine.Vector3.New(4, 6, 0)\n"
        "pet:GetComponent('CharacterFollower').leader = hero\n"
        "scene:MovePath({Engine.Vector3.New(4, 8, 0), Engine.Vector3.New(4, 12, 0)})");
    // Up through the "trigger" zone at (4.5, 10.5): alpha halves, then comes back.
    bool halved = false;
    for (int i = 0; i < 40; ++i) {
        engine.Step(0.1);
        halved |= Eval("hero.anim.Alpha") == "0.5";
    }
    EXPECT_TRUE(halved);
    EXPECT_EQ(Eval("hero.anim.Alpha"), "1");
    EXPECT_EQ(Eval("string.format('%.2f,%.2f', pet.transform.localPosition.x, pet.transform.localPosition.y)"),
              "4.00,11.00");
    // Right through "shop_inn_x": one enter with the first two parts, one exit.
    Run("L = {}; scene:MoveTo(Engine.Vector3.New(7.1, 10.1, 0))");
    for (int i = 0; i < 40; ++i) engine.Step(0.1);
    Run("hero.onNextStep = nil");
    EXPECT_EQ(Eval("(function() local t = {} for _, s in ipairs(L) do if not s:find('^step') then t[#t+1] = s end end "
                   "return table.concat(t, '; ') end)()"),
              "enter shop|inn; exit shop|inn; stop 2 (7.1,10.1)");
}

TEST_F(SceneTest, BadInputIsLoggedAndNothingHalfRuns) {
    Build(0, 0, /*withHero=*/false);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no mainCharacter when the scene starts"));
    Tap({1.5f, 1.5f});
    engine.Step(DT);
    EXPECT_EQ(Log(), "ready; click 1 1");
    log.Clear();
    Run("scene:MovePath({Engine.Vector3.New(1, 1, 0), Engine.Vector3.New(2, 1, 0)}); "
        "scene:MoveTo(Engine.Vector3.New(1, 1, 0))");
    EXPECT_TRUE(log.Contains("SceneController.MovePath: no mainCharacter"));
    EXPECT_TRUE(log.Contains("SceneController.MoveTo: no mainCharacter"));

    // A hero destroyed mid-walk: the scene's walk ends with it.
    Run("hero = Engine.Object.Instantiate(Hero, root):GetComponent('MainCharacterAnimation')\n"
        "hero.Position = Engine.Vector3.New(0, 0, 0); scene.mainCharacter = hero\n"
        "hero.onVerify = function(p) return 1 end\n"
        "hero.onStopStep = function() error('boom') end\n"
        "scene:MoveTo(Engine.Vector3.New(3, 0, 0))");
    engine.Step(0.1);
    engine.Step(0.1);
    Run("hero.node:Destroy()");
    for (int i = 0; i < 5; ++i) engine.Step(0.1);
    EXPECT_EQ(Eval("#scene:FindPath(2, 2)"), "0");
    EXPECT_TRUE(log.Contains("SceneController.FindPath: no mainCharacter"));
}

TEST_F(SceneTest, VerifyThatAnswersBadlyRefusesOnceLogged) {
    Build(1, 1);
    // The scene's own check is replaced by one that answers a number and then one that errors.
    Run("hero.onVerify = function(p) return 1 end; hero:MoveDirect(Engine.Vector3.New(1, 0, 0), 1)");
    log.Clear();
    for (int i = 0; i < 4; ++i) engine.Step(0.1);
    EXPECT_EQ(Log(), "ready; step 1 (1,1) (1,1); stop 2 (1,1)");
    int lines = 0;
    for (auto& l : log.Lines()) lines += l.text.find("onVerify returned") != std::string::npos;
    EXPECT_EQ(lines, 1);
    Run("L = {}; hero.onVerify = function(p) error('no') end; hero:MoveDirect(Engine.Vector3.New(1, 0, 0), 1)");
    for (int i = 0; i < 4; ++i) engine.Step(0.1);
    EXPECT_EQ(Log(), "step 1 (1,1) (1,1); stop 2 (1,1)");
    EXPECT_TRUE(log.Contains("onVerify failed"));
}

}  // namespace hearth::scene_test
