#include "script/LuaClient.h"

#include "engine/Node.h"
#include "script/LuaBindings.h"
#include "script/LuaFileLoader.h"
#include "script/LuaLooper.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"

namespace hearth {

LuaClient::LuaClient() = default;

LuaClient::~LuaClient() {
    // The node is being torn down: the looper goes with it, it only must not run on.
    if (lua::LuaLooper* looper = mLooper.Get()) looper->SetState(nullptr);
    luaState.reset();
}

lua::LuaLooper* LuaClient::GetLooper() const { return mLooper.Get(); }

lua_State* LuaClient::L() const { return luaState ? luaState->L() : nullptr; }

void LuaClient::Setup() {
    DestroyState();
    InitLoader();
    luaState = std::make_unique<lua::LuaState>();
    OpenLibs();
    Bind();
    LoadLuaFiles();
}

void LuaClient::StartState() {
    if (luaState) luaState->Start();
}

void LuaClient::StartLooper() {
    if (!luaState) return;
    lua::LuaLooper* looper = mLooper.Get();
    if (!looper) {
        engine::Node* node = GetNode();
        if (!node) return;
        looper = node->Add<lua::LuaLooper>();
        mLooper = looper;
    }
    looper->SetState(luaState.get());
}

void LuaClient::DestroyState() {
    if (lua::LuaLooper* looper = mLooper.Get()) {
        looper->SetState(nullptr);
        looper->Destroy();
    }
    mLooper.Reset();
    luaState.reset();
}

void LuaClient::InitLoader() { mDefaultLoader = std::make_unique<lua::LuaFileLoader>(); }

void LuaClient::OpenLibs() { luaState->OpenStandardLibraries(); }

void LuaClient::Bind() {
    lua::Registry registry;
    lua::RegisterAllBindings(registry);
    registry.Install(luaState->L());
}

void LuaClient::LoadLuaFiles() { luaState->DoFile("main.lua"); }

} // namespace hearth
