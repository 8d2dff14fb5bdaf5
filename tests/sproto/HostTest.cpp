// The core inside the Lua host: opened by the host's libraries opener as package.loaded
// ["sproto.core"] (no global), and schemas saved with saveproto survive LuaManager.Restart().
#include "script/ScriptFixture.h"
#include "sproto/Schema.h"
#include "sproto/SprotoSchema.h"

namespace hearth::script_test {
namespace {

// Saved schemas live outside the Lua state, so a test could inherit them from an earlier one. They
// are cleared before the host starts and again after it is torn down.
class SprotoHostTest : public ScriptTest {
protected:
    void SetUp() override {
        sproto::SavedSchemas::Clear();
        ScriptTest::SetUp();
    }
    void TearDown() override {
        ScriptTest::TearDown();
        sproto::SavedSchemas::Clear();
    }
};

TEST_F(SprotoHostTest, SavedSchemasSurviveARestartOfTheLuaState) {
    sproto::SchemaError error;
    auto binary =
        sproto::CompileSchema(".Chat { from 0 : string  text 1 : string  at 2 : integer }", "chat.sproto", &error);
    ASSERT_TRUE(binary) << error.Text();
    lua_pushlstring(L(), binary->data(), binary->size());
    lua_setglobal(L(), "chat_schema");
    EXPECT_EQ(Eval("package.loaded['sproto.core'] == require('sproto.core')"), "true");
    EXPECT_EQ(Eval("rawget(_G, 'sproto.core') == nil and rawget(_G, 'sproto') == nil"), "true");
    // assert turns the nil and message of a failed newproto into a Lua error here, before
    // saveproto is reached.
    Run("local core = require 'sproto.core' core.saveproto(assert(core.newproto(chat_schema)), 3)");

    // Restart runs as a task and needs engine steps to finish. The task must be done before the
    // next Eval, which could otherwise still see the old state.
    engine::TaskHandle task = lua->StartTask(lua->Restart());
    engine.Step(DT);
    engine.Step(DT);
    ASSERT_FALSE(engine.Tasks().IsRunning(task));
    EXPECT_EQ(Eval("chat_schema"), "nil");  // a fresh state
    // The new state needs its own require. at = 90000 is above the inline limit of 32766, so it
    // travels in a data part.
    Run("local core = require 'sproto.core' "
        "local chat = core.querytype(core.loadproto(3), 'Chat') "
        "got = core.decode(chat, core.unpack(core.pack(core.encode(chat, { from = 'ann', text = 'hi', at = 90000 "
        "}))))");
    EXPECT_EQ(Eval("got.from .. ' ' .. got.text .. ' ' .. got.at"), "ann hi 90000");
}

}  // namespace
}  // namespace hearth::script_test
