#include "boot/ScriptRunner.h"

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/AppFacade.h"
#include "boot/HostComponents.h"
#include "app/IManager.h"
#include "boot/Main.h"
#include "boot/ManagerOrder.h"
#include "app/NotiConst.h"
#include "engine/AppFacts.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/NullRenderBackend.h"
#include "engine/PackagedData.h"
#include "engine/Preferences.h"
#include "engine/Renderer.h"
#include "engine/SceneList.h"
#include "engine/mvc/Command.h"
#include "engine/mvc/Facade.h"
#include "app/Util.h"
#include "script/LuaBindings.h"
#include "luahost/LuaManager.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"

namespace hearth {

namespace {

namespace fs = std::filesystem;

int Fail(const std::string& reason) {
    std::fprintf(stderr, "hearth: %s\n", reason.c_str());
    return 1;
}

// "Preload" for exec: the managers of the real list, without the update controller (which
// would start installing and updating), and no preload view.
class ExecPreloadCommand : public engine::mvc::Command {
public:
    void Execute(const engine::mvc::Notification&) override {
        AppFacade& facade = AppFacade::Instance();
        for (const ManagerSlot& slot : PreloadManagers())
            if (slot.add && std::string(slot.name) != "GameManager") slot.add(facade);
    }
};

// Requires of the script's own modules: "<folder>/a/b.lua" for require "a.b", after the loader.
constexpr const char* FOLDER_SEARCHER = R"lua(
local folder = ...
table.insert(package.loaders, function(name)
  local path = folder .. "/" .. name:gsub("%.", "/") .. ".lua"
  local file = io.open(path, "rb")
  if not file then return "\n\tno file '" .. path .. "'" end
  local source = file:read("*a")
  file:close()
  return assert(loadstring(source, "@" .. path))
end)
)lua";

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "hearth-exec-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) mPath = made;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!mPath.empty()) fs::remove_all(mPath, ec);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

}  // namespace

int ScriptRunner::Run(const ExecOptions& options) {
    std::ifstream in(options.script, std::ios::binary);
    if (!in) return Fail("cannot read " + options.script);
    std::ostringstream source;
    source << in.rdbuf();

    engine::AppFacts& facts = engine::AppFacts::Shared();
    if (!options.devicePath.empty() && !facts.LoadProfile(options.devicePath))
        return Fail("bad device profile " + options.devicePath);
    TempFolder temp;
    std::string data = options.dataDir.empty() ? temp.Path() : options.dataDir;
    std::error_code ec;
    if (data.empty() || (fs::create_directories(data, ec), !fs::is_directory(data)))
        return Fail("cannot create the data folder " + data);
    facts.SetWritableDataPath(fs::absolute(data).lexically_normal().string());
    std::string package;
    if (!options.packageDir.empty())
        package = options.packageDir.find("://") != std::string::npos
                      ? options.packageDir
                      : fs::absolute(options.packageDir).lexically_normal().string();
    facts.SetPackagedDataPath(package);
    engine::Preferences::Shared().Open(facts.WritableDataPath());
    engine::PackagedData::Shared().Initialize(package);
    engine::RegisterEngineComponents();
    RegisterHostComponents();

    engine::Engine engine;
    // Nothing is shown: the renderer keeps its bookkeeping but draws nothing.
    auto backend = std::make_unique<engine::NullRenderBackend>(facts.ScreenWidth(), facts.ScreenHeight());
    engine::Log::Info("render backend: " + backend->Describe());
    engine.GetService<engine::Renderer>().SetBackend(std::move(backend));
    engine::SceneList::Install(engine, {"FirstScene"});
    if (!engine.LoadScene(0)) return Fail("the first scene failed to load");
    // The first scene's start-up component would begin the real boot: take it away and boot
    // here, with exec's own "Preload".
    engine::Node* main = nullptr;
    for (auto& root : engine.GetRoots())
        if (Main* m = root->Get<Main>()) {
            main = root.get();
            engine.DestroyImmediate(m);
        }
    if (!main) main = engine::Node::Create("Main");
    AppFacade& facade = AppFacade::Instance();
    facade.RegisterCommand<ExecPreloadCommand>(NotiConst::PRELOAD);
    facade.Startup(main);
    // The facade's node outlives scene loads, as the update controller keeps it in the full boot:
    // a scene loaded from Lua must not take the Lua host with the scene.
    main->KeepAcrossScenes();

    LuaManager* lua = facade.GetManager<LuaManager>();
    if (!lua || !lua->GetState()) return Fail("no Lua host");
    int status = 0;
    std::string failure;
    try {
        for (const std::string& name : StartupManagers()) {
            IManager* manager = facade.GetManagerByName(name);
            if (!manager) continue;
            if (name == "LuaManager") {
                if (!package.empty()) lua->luaLoader->InitBundles();
                lua->StartState();
                lua->StartFrameLoop();
            } else if (name != "AssetManager" || !package.empty()) {
                manager->Initialize();
            }
        }
        lua_State* L = lua->L();
        lua::StackRestore guard(L);
        if (luaL_loadstring(L, FOLDER_SEARCHER) != 0) throw lua::LuaError(lua_tostring(L, -1));
        std::string folder = fs::absolute(options.script).parent_path().string();
        lua_pushlstring(L, folder.data(), folder.size());
        lua::RunChunk(L, 1, 0);
        std::string chunk = source.str();
        std::string name = "@" + options.script;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), name.c_str()) != 0) throw lua::LuaError(lua_tostring(L, -1));
        lua::RunChunk(L, 0, 0);
    } catch (const std::exception& e) {
        failure = e.what();
        status = 1;
    }
    if (status) {
        std::fprintf(stderr, "hearth: %s\n", failure.c_str());
    } else if (options.frames > 0 && !engine.IsQuitRequested()) {
        engine::RunOptions run;
        run.maxFrames = options.frames;
        run.fixedDt = options.fixedDt;
        run.pace = false;
        engine.Run(run);
    }
    long long errors = lua->GetState() ? lua->GetState()->ErrorCount() : 0;
    if (!status && errors > 0) {
        std::fprintf(stderr, "hearth: %lld Lua error(s) during the run\n", errors);
        status = 1;
    }
    if (!status) status = lua::RequestedExitCode().value_or(0);
    lua::ResetRequestedExitCode();
    engine.Clear();
    engine::mvc::Facade::ResetInstance();
    engine::Preferences::Shared().Save();
    return status;
}

}  // namespace hearth
