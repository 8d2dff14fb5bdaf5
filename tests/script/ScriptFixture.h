#pragma once
// A real engine with the host's first scene, booted one frame: the facade's "Preload" has made
// the managers, the Lua host among them (its state built, nothing run). Helpers run Lua in the
// Lua host's state and read results back as text.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "TestSupport.h"
#include "app/AppConst.h"
#include "app/AppFacade.h"
#include "boot/HostComponents.h"
#include "engine/AppFacts.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "engine/SceneList.h"
#include "engine/mvc/Facade.h"
#include "platform/SDKAdapter.h"
#include "luahost/LuaManager.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"
#include "update/GameManager.h"

namespace hearth::script_test {

class ScriptTest : public ::testing::Test {
protected:
    static constexpr double DT = 0.04;  // exact steps of the 0.02 s fixed time: 2 a frame

    void SetUp() override {
        engine::mvc::Facade::ResetInstance();
        engine::AppFacts& facts = engine::AppFacts::Shared();
        facts.Reset();
        facts.SetWritableDataPath(data.Str());
        facts.SetPackagedDataPath(package.Str());
        AppConst::AppVersion = "1.0";
        AppConst::IsShowSplash = false;
        AppConst::IsLogger = true;
        engine::RegisterEngineComponents();
        RegisterHostComponents();
        engine::SceneList::Install(engine, {"FirstScene"});
        ASSERT_TRUE(engine.LoadScene(0));
        engine.Step(DT);  // Main starts the facade: "Splash", "Preload"
        // These tests drive Lua without installing content: the update controller goes, and with
        // it the native bridge it took, so each test makes the bridge it needs.
        AppFacade::Instance().RemoveManager<GameManager>();
        if (SDKAdapter* sdk = SDKAdapter::Current()) sdk->GetNode()->Destroy();
        engine.Step(DT);
        lua = AppFacade::Instance().GetManager<LuaManager>();
        ASSERT_NE(lua, nullptr);
        ASSERT_NE(lua->GetState(), nullptr);
    }
    void TearDown() override {
        engine.Clear();
        engine::mvc::Facade::ResetInstance();
        AppConst::AppVersion.clear();
    }

    lua_State* L() const { return lua->L(); }

    // Runs a chunk in the Lua host's state; a Lua error fails the test.
    void Run(const std::string& code) {
        try {
            lua->GetState()->DoString(code, "=test");
        } catch (const std::exception& e) {
            ADD_FAILURE() << "Lua error: " << e.what() << "\nin: " << code;
        }
    }
    // tostring() of an expression.
    std::string Eval(const std::string& expr) {
        lua_State* s = L();
        lua::StackRestore guard(s);
        std::string chunk = "return tostring(" + expr + ")";
        if (luaL_loadstring(s, chunk.c_str()) != 0 || lua_pcall(s, 0, 1, 0) != 0) {
            ADD_FAILURE() << "Lua error: " << lua_tostring(s, -1) << "\nin: " << expr;
            return {};
        }
        return lua_tostring(s, -1);
    }
    // The message of the error the chunk raises ("" when it raises none).
    std::string ErrorOf(const std::string& code) {
        lua_State* s = L();
        lua::StackRestore guard(s);
        if (luaL_loadstring(s, code.c_str()) != 0) return std::string("syntax: ") + lua_tostring(s, -1);
        if (lua_pcall(s, 0, 0, 0) == 0) return {};
        return lua_tostring(s, -1) ? lua_tostring(s, -1) : "(no message)";
    }
    // Sets a Lua global to a host value.
    template <class T>
    void SetGlobal(const char* name, const T& value) {
        lua::Push(L(), value);
        lua_setglobal(L(), name);
    }

    test::LogCapture log;
    test::TempDir data;
    test::TempDir package;
    engine::Engine engine;
    LuaManager* lua = nullptr;
};

}  // namespace hearth::script_test
