// The Lua host: the loader's rules over real bundles and the cache folder, "main.lua" and `main`,
// pause and resume, function lookup by dotted name, the Util Lua-call family, the per-frame
// frame loop and Restart.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScriptFixture.h"
#include "assets/AssetManager.h"
#include "engine/BundleWriter.h"
#include "engine/Time.h"
#include "app/Util.h"
#include "luahost/LuaFrameLoop.h"

namespace hearth::script_test {

using engine::AssetType;
using engine::BundleWriter;

class LuaHostTest : public ScriptTest {
protected:
    // A package whose bundles hold Lua chunks under both roots: "lua64.ab" and "lua32.ab", listed
    // by "luaconfig.ab", named by the asset config rule "<root>|1".
    void WritePackage(const std::string& main64, const std::string& main32, const std::string& extra64 = {}) {
        std::filesystem::create_directories(package.Path() / "ab");
        auto write = [&](const std::string& file, BundleWriter& w) {
            std::string error;
            ASSERT_TRUE(w.Write(package.Str() + "/ab/" + file, &error)) << error;
        };
        BundleWriter index;
        index.Add("AssetBundleManifest", AssetType::Manifest, R"({"bundles": {"lua64.ab": [], "lua32.ab": []}})");
        write("index.ab", index);
        BundleWriter config;
        config.Add("AssetConfig", AssetType::TextAsset, "Lua64|1\nLua32|1");
        write("assetconfig.ab", config);
        BundleWriter list;
        list.Add("LuaConfig", AssetType::TextAsset, "lua64.ab\nlua32.ab\nother.ab");
        write("luaconfig.ab", list);
        BundleWriter b64;
        b64.Add("Lua64/main.lua.bytes", AssetType::TextAsset, main64);
        if (!extra64.empty()) b64.Add("Lua64/ui/panel.lua.bytes", AssetType::TextAsset, extra64);
        write("lua64.ab", b64);
        BundleWriter b32;
        b32.Add("Lua32/main.lua.bytes", AssetType::TextAsset, main32);
        write("lua32.ab", b32);
        AppFacade::Instance().GetManager<AssetManager>()->Initialize();
    }
    // Loose chunks for the tests that are not about bundles: bundle mode off, one search path.
    void UseFolder(const std::string& mainSource) {
        lua->luaLoader->beZip = false;
        lua->luaLoader->AddSearchPath(data.Str() + "/lua/?.lua");
        data.Write("lua/main.lua", mainSource);
    }
};

TEST_F(LuaHostTest, MainChunkComesFromTheWidthsBundleAsMainLuaBytes) {
    WritePackage("width = 64; function main() started = (started or 0) + 1 end", "width = 32");
    lua->Initialize();
    EXPECT_EQ(lua->luaLoader->Prefix(), "Lua64");
    EXPECT_EQ(Eval("width"), "64");
    EXPECT_EQ(Eval("started"), "1");
    // Only the bundles named for this width became search bundles.
    const auto& bundles = lua->luaLoader->SearchBundles();
    ASSERT_EQ(bundles.size(), 1u);
    EXPECT_EQ(bundles.begin()->first, "lua64.ab");
    EXPECT_EQ(AppFacade::Instance().GetManager<AssetManager>()->GetReferenceCount("lua32.ab"), 0);
    EXPECT_EQ(AppFacade::Instance().GetManager<AssetManager>()->GetReferenceCount("luaconfig.ab"), 0);
    ASSERT_NE(lua->GetFrameLoop(), nullptr);
}

TEST_F(LuaHostTest, ThirtyTwoBitDevicesReadTheLua32Root) {
    ASSERT_TRUE(engine::AppFacts::Shared().LoadProfileText(R"({"pointerSize": 4})"));
    WritePackage("width = 64", "width = 32; function main() end");
    lua->Setup();  // a new loader reads the device's width
    lua->Initialize();
    EXPECT_EQ(lua->luaLoader->Prefix(), "Lua32");
    EXPECT_EQ(Eval("width"), "32");
}

TEST_F(LuaHostTest, RequireReadsTextAssetsByFileNameWithoutFolders) {
    WritePackage("function main() panel = require('ui.panel') end", "", "return { title = 'Panel' }");
    lua->Initialize();
    EXPECT_EQ(Eval("panel.title"), "Panel");
    EXPECT_EQ(Eval("LuaHelper.GetAssetManager():GetAssetBundleName('Lua64/ui/panel.lua')"), "lua64.ab");
    // A chunk no bundle holds: the error names the file.
    std::string e = ErrorOf("require('ui.missing')");
    EXPECT_NE(e.find("no file 'ui/missing.lua'"), std::string::npos) << e;
    // Loose files are never read in bundle mode.
    data.Write("ui/loose.lua", "return 1");
    lua->luaLoader->AddSearchPath(data.Str() + "/?.lua");
    EXPECT_NE(ErrorOf("require('ui.loose')"), "");
}

TEST_F(LuaHostTest, DatabaseChunksAreCacheFilesAndNeverTouchBundles) {
    WritePackage("function main() end", "");
    lua->Initialize();
    // "Lua64/database/items.lua": slashes to "_", then ".lua.bytes", all in lower case.
    data.Write("cache/1.0/lua64_database_items.lua.lua.bytes", "return { sword = 3 }");
    EXPECT_EQ(Eval("require('database.items').sword"), "3");
    EXPECT_EQ(*lua->luaLoader->ReadFile("database/items.lua"), "return { sword = 3 }");
    // Missing from the cache folder: a file error, not a quiet "not found".
    EXPECT_THROW(lua->luaLoader->ReadFile("database/absent.lua"), std::runtime_error);
    std::string e = ErrorOf("require('database.absent')");
    EXPECT_NE(e.find("lua64_database_absent.lua.lua.bytes"), std::string::npos) << e;
}

TEST_F(LuaHostTest, AMissingMainChunkIsAnErrorNamingIt) {
    WritePackage("", "");
    lua->luaLoader->InitBundles();
    lua->StartState();
    lua->luaLoader = std::make_unique<LuaLoader>();  // a loader with no search bundles
    try {
        lua->StartMain();
        FAIL() << "StartMain ran without main.lua";
    } catch (const lua::LuaError& e) {
        EXPECT_STREQ(e.what(), "cannot open main.lua");
    }
}

TEST_F(LuaHostTest, PauseCallsResumeWhenOnlyResumeIsDefined) {
    struct Case {
        const char* name;
        const char* source;
        bool paused;
        const char* expected;
    } cases[] = {
        {"both, paused", "function pause() seen = 'pause' end function resume() seen = 'resume' end", true, "pause"},
        {"both, resumed", "function pause() seen = 'pause' end function resume() seen = 'resume' end", false, "resume"},
        {"resume only, paused", "function resume() seen = 'resume' end", true, "resume"},
        {"pause only, resumed", "function pause() seen = 'pause' end", false, "nil"},
        {"neither", "", true, "nil"},
    };
    for (const Case& c : cases) {
        lua->Setup();
        UseFolder(std::string(c.source) + " function main() end");
        lua->Initialize();
        engine.SetPaused(c.paused);
        EXPECT_EQ(Eval("seen"), c.expected) << c.name;
        engine.SetPaused(false);
    }
}

TEST_F(LuaHostTest, FunctionsByDottedNameAndTheUtilCallFamily) {
    UseFolder(R"(
        Network = { Handlers = {} }
        function Network.OnMessage(body) got = body end
        function Network.Handlers.Sum(a, b, c) sum = a + b + (c or 0) end
        lang_mgr = { get_one = function(module, index) return module .. "#" .. index end }
        function Fail() error("raised to the host") end
        function main() end
    )");
    lua->Initialize();
    EXPECT_NE(lua->GetFunction("Network.Handlers.Sum"), nullptr);
    EXPECT_EQ(lua->GetFunction("Network.Missing"), nullptr);
    EXPECT_EQ(lua->GetFunction("Network.Handlers.Sum.Deeper"), nullptr);
    EXPECT_EQ(lua->GetFunction("lang_mgr"), nullptr);  // a table, not a function

    Util::CallLuaFunction("Network.Handlers.Sum", 1, 2.5, 3);
    EXPECT_EQ(Eval("sum"), "6.5");
    Util::CallLuaFunction("Network.OnMessage", std::vector<std::uint8_t>{'a', 0, 'b'});
    EXPECT_EQ(Eval("#got"), "3");
    EXPECT_EQ(Util::InvokeLuaFunction<std::string>("lang_mgr.get_one", "login", 7), "login#7");
    // Undefined names do nothing and raise nothing; Lua errors reach the caller.
    const long long refs = lua->GetState()->LiveReferences();
    EXPECT_NO_THROW(Util::CallLuaFunction("Nowhere.ToBeFound"));
    EXPECT_EQ(Util::InvokeLuaFunction<std::string>("nothing", 1), "");
    EXPECT_THROW(Util::CallLuaFunction("Fail"), lua::LuaError);
    EXPECT_EQ(lua->GetState()->LiveReferences(), refs);  // each call released its reference
    // From Lua, through the same family.
    Run("Util.CallLuaFunction('Network.Handlers.Sum', 1, 1)");
    EXPECT_EQ(Eval("sum"), "2");
    EXPECT_NE(ErrorOf("Util.CallLuaFunction('Fail')").find("raised to the host"), std::string::npos);
}

TEST_F(LuaHostTest, TheFrameLoopDrivesUpdateLateUpdateAndFixedUpdate) {
    UseFolder(R"(
        updates, lates, fixed, lastDt, lastUnscaled, lastFixed = 0, 0, 0, 0, 0, 0
        function Update(dt, unscaled) updates = updates + 1; lastDt = dt; lastUnscaled = unscaled end
        function LateUpdate() lates = lates + 1 end
        function FixedUpdate(step) fixed = fixed + 1; lastFixed = step end
        function main() end
    )");
    lua->Initialize();
    engine::Time::SetTimeScale(0.5);
    for (int i = 0; i < 4; ++i) engine.Step(DT);
    engine::Time::SetTimeScale(1);
    EXPECT_EQ(Eval("updates .. ' ' .. lates"), "4 4");
    EXPECT_EQ(Eval("lastDt"), "0.02");
    EXPECT_EQ(Eval("lastUnscaled"), "0.04");
    EXPECT_EQ(Eval("fixed .. ' ' .. lastFixed"), "4 0.02");  // 4 frames of 0.02 scaled seconds
    // An error in Update is logged each frame and the frames go on.
    Run("function Update() error('update broke') end");
    engine.Step(DT);
    engine.Step(DT);
    EXPECT_EQ(Eval("lates"), "6");
    EXPECT_EQ(lua->GetState()->ErrorCount(), 2);
}

TEST_F(LuaHostTest, RestartGivesAFreshStateAFrameLaterAndRunsNothing) {
    UseFolder("function main() ran = (ran or 0) + 1 end function pause() end");
    lua->Initialize();
    ASSERT_TRUE(lua->appPaused);
    Run("leftover = 'old'");
    lua::LuaFunctionPtr oldMain = lua->GetFunction("main");
    auto* oldLoader = lua->luaLoader.get();
    engine::TaskHandle task = lua->StartTask(lua->Restart());
    EXPECT_EQ(lua->GetState(), nullptr);  // destroyed at once
    EXPECT_EQ(lua->GetFunction("main"), nullptr);
    engine.Step(DT);
    ASSERT_NE(lua->GetState(), nullptr);  // rebuilt after one frame
    EXPECT_NE(lua->luaLoader.get(), oldLoader);
    EXPECT_TRUE(engine.Tasks().IsRunning(task));
    engine.Step(DT);
    EXPECT_FALSE(engine.Tasks().IsRunning(task));
    EXPECT_EQ(Eval("leftover"), "nil");
    EXPECT_EQ(Eval("ran"), "nil");
    EXPECT_EQ(Eval("type(Util.Child)"), "function");  // bindings again
    EXPECT_FALSE(oldMain->Alive());
    EXPECT_FALSE(lua->appPaused);
    // Restart asked from Lua waits until the Lua call is over.
    SetGlobal("host", static_cast<engine::Component*>(lua));
    Run("host:Restart(); marker = 1");
    EXPECT_EQ(Eval("marker"), "1");
    engine.Step(DT);
    engine.Step(DT);
    EXPECT_EQ(Eval("marker"), "nil");
}

}  // namespace hearth::script_test
