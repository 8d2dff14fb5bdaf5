// Lua functions held by the host: the typed callback family (the item view's slots), references
// released by their holders, and Lua errors inside callbacks logged while the host goes on.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/Node.h"
#include "ui/UIItemRenderer.h"

namespace hearth::script_test {

using engine::Node;

class CallbackTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        item = Node::Create("Item");
        renderer = item->Add<UIItemRenderer>();
        SetGlobal("item", renderer);
        baseline = lua->GetState()->LiveReferences();
    }
    long long Refs() const { return lua->GetState()->LiveReferences() - baseline; }

    Node* item = nullptr;
    UIItemRenderer* renderer = nullptr;
    long long baseline = 0;
};

TEST_F(CallbackTest, ItemViewSlotsCallLuaAndReadBack) {
    Run(R"(
        calls = {}
        function onStart(node) calls[#calls + 1] = "start " .. node.name end
        item.onStart = onStart
        item.onCommit = function(node, data) calls[#calls + 1] = "commit " .. node.name .. " " .. tostring(data) end
    )");
    EXPECT_EQ(Refs(), 2);
    EXPECT_EQ(Eval("item.onStart == onStart"), "true");
    EXPECT_EQ(Eval("item.onDestroy"), "nil");
    renderer->SetData(std::any(7.0));  // before start: commits when it first becomes active
    engine.Step(DT);
    EXPECT_EQ(Eval("table.concat(calls, ',')"), "commit Item 7,start Item");
    // Replacing a slot releases the old function; nil empties it.
    Run("item.onStart = function() end; item.onCommit = nil");
    EXPECT_EQ(Refs(), 1);
    EXPECT_FALSE(renderer->onCommit);
}

// Host callbacks of other shapes, as the scene and character components declare them: the
// arguments arrive converted, and a result converts back (a non-boolean reads as false).
struct Shapes : engine::Component {
    std::function<void(int, int)> onClickScene;
    std::function<bool(glm::vec3)> onVerify;
};

TEST_F(CallbackTest, CallbackShapesConvertArgumentsAndResults) {
    lua::Registry registry;
    registry.Class<Shapes, engine::Component>("", "Shapes", lua::ClassKind::Object)
        .Field<&Shapes::onClickScene>("onClickScene")
        .Field<&Shapes::onVerify>("onVerify");
    registry.Install(L());
    Shapes* shapes = item->Add<Shapes>();
    SetGlobal("shapes", shapes);
    Run(R"(
        shapes.onClickScene = function(x, y) clicked = x .. "," .. y .. " " .. math.type_of_int(x) end
        shapes.onVerify = function(p) if p.x > 0 then return true elseif p.x < 0 then return "yes" end end
    )");
    ASSERT_TRUE(shapes->onClickScene);
    Run("function math.type_of_int(v) return v == math.floor(v) and 'int' or 'float' end");
    shapes->onClickScene(12, -3);
    EXPECT_EQ(Eval("clicked"), "12,-3 int");
    EXPECT_TRUE(shapes->onVerify(glm::vec3(1, 0, 0)));
    EXPECT_FALSE(shapes->onVerify(glm::vec3(-1, 0, 0)));
    EXPECT_FALSE(shapes->onVerify(glm::vec3(0, 0, 0)));
}

TEST_F(CallbackTest, DestroyingTheHolderReleasesItsReferences) {
    Run("item.onStart = function() end; item.onDestroy = function(node) gone = tostring(node) end; item.eventHandler = "
        "print");
    EXPECT_EQ(Refs(), 3);
    int registryBefore = 0;
    {
        lua::StackRestore guard(L());
        lua_pushvalue(L(), LUA_REGISTRYINDEX);
        registryBefore = static_cast<int>(lua_objlen(L(), -1));
    }
    item->Destroy();
    engine.Step(DT);
    // Called; the node it reports is being destroyed, so it reaches Lua as nil.
    EXPECT_EQ(Eval("gone"), "nil");
    EXPECT_EQ(Refs(), 0);
    // The registry slots went back to its free list: the next reference reuses one.
    lua::LuaFunctionPtr again = lua->GetFunction("print");
    EXPECT_LE(again->Ref(), registryBefore);
}

TEST_F(CallbackTest, AnErrorInACallbackIsLoggedWithItsTracebackAndTheHostGoesOn) {
    Run(R"(
        count = 0
        local function deep() error("boom in callback") end
        item.onStart = function(node) count = count + 1; deep() end
    )");
    log.Clear();
    engine.Step(DT);
    engine.Step(DT);
    EXPECT_EQ(Eval("count"), "1");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "boom in callback"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "stack traceback:"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "in function 'deep'")) << testing::PrintToString(log.Texts());
    EXPECT_EQ(lua->GetState()->ErrorCount(), 1);
    EXPECT_EQ(Eval("1 + 1"), "2");
}

// A one-shot callback that empties its own slot while it runs, then fails: the reference lives
// until the call is over, so the error is still reported against it.
TEST_F(CallbackTest, ACallbackMayReplaceItselfWhileItRuns) {
    Run("item.onStart = function(node) item.onStart = nil; collectgarbage(); error('after clearing') end");
    engine.Step(DT);
    EXPECT_FALSE(renderer->onStart);
    EXPECT_EQ(Refs(), 0);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "after clearing"));
    EXPECT_EQ(lua->GetState()->ErrorCount(), 1);
}

TEST_F(CallbackTest, ReferencesOutlivingTheirStateAreInert) {
    Run("item.onCommit = function() committed = true end");
    lua->DestroyState();
    lua->Setup();
    renderer->SetData(std::any(1.0));
    engine.Step(DT);  // onCommit into the closed state: nothing happens, nothing breaks
    EXPECT_EQ(Eval("committed"), "nil");
}

}  // namespace hearth::script_test
