#include "luahost/LuaManager.h"

#include "luahost/LuaChunkModes.h"

#include "app/Util.h"
#include "engine/Engine.h"
#include "luahost/LuaLibraries.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"

namespace hearth {

void LuaManager::OnCreate() {
    Setup();
    Util::SetGarbageCollector([this] {
        if (luaState) luaState->Collect();
    });
}

void LuaManager::OnDestroy() {
    Util::SetGarbageCollector(nullptr);
    appPaused.reset();
    appResume.reset();
    LuaHostComponent::OnDestroy();
}

void LuaManager::InitLoader() { luaLoader = std::make_unique<LuaLoader>(); }

void LuaManager::OpenLibs() {
    // The order of the host: sproto's core, the standard libraries, JSON.
    if (auto sproto = lua::SprotoCoreOpener()) luaState->OpenLibrary("sproto.core", sproto);
    luaState->OpenStandardLibraries();
    RestrictChunkModes(*luaState);
    luaState->OpenJson();
}

void LuaManager::Initialize() {
    if (!luaState) Setup();
    luaLoader->InitBundles();
    StartState();
    StartMain();
    StartFrameLoop();
}

void LuaManager::StartMain() {
    // Boot is over once the game starts: frames keep the game's pace from here.
    if (engine::Engine* engine = engine::Engine::Current()) engine->HoldPacing(false);
    luaState->DoFile("main.lua");
    if (lua::LuaFunctionPtr main = GetFunction("main")) {
        lua::CallStrict(*main);
    } else {
        Util::LogWarning("main.lua defines no function main");
    }
    appPaused = GetFunction("pause");
    appResume = GetFunction("resume");
}

void LuaManager::OnPause(bool paused) {
    if (paused && appPaused)
        lua::CallStrict(*appPaused);
    else if (appResume)
        lua::CallStrict(*appResume);
}

lua::LuaFunctionPtr LuaManager::GetFunction(const std::string& name) const {
    return luaState ? luaState->GetFunction(name) : nullptr;
}

engine::Task LuaManager::Restart() {
    appPaused.reset();
    appResume.reset();
    DestroyState();
    co_await engine::NextFrame();
    Setup();
    co_await engine::NextFrame();
}

void LuaManager::RestartFromScript() {
    StartTask([](LuaManager* self) -> engine::Task {
        co_await engine::NextFrame();
        co_await self->Restart();
    }(this));
}

}  // namespace hearth
