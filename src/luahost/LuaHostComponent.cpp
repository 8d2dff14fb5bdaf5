#include "luahost/LuaHostComponent.h"

#include "engine/Node.h"
#include "script/LuaBindings.h"
#include "script/LuaFileLoader.h"
#include "luahost/LuaFrameLoop.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"

namespace hearth {

LuaHostComponent::LuaHostComponent() = default;

LuaHostComponent::~LuaHostComponent() {
    // The node is being torn down: the frame loop goes with it, it only must not run on.
    if (lua::LuaFrameLoop* frameLoop = mFrameLoop.Get()) frameLoop->SetState(nullptr);
    luaState.reset();
}

lua::LuaFrameLoop* LuaHostComponent::GetFrameLoop() const { return mFrameLoop.Get(); }

lua_State* LuaHostComponent::L() const { return luaState ? luaState->L() : nullptr; }

void LuaHostComponent::Setup() {
    DestroyState();
    InitLoader();
    luaState = std::make_unique<lua::LuaState>();
    OpenLibs();
    Bind();
    LoadLuaFiles();
}

void LuaHostComponent::StartState() {
    if (luaState) luaState->Start();
}

void LuaHostComponent::StartFrameLoop() {
    if (!luaState) return;
    lua::LuaFrameLoop* frameLoop = mFrameLoop.Get();
    if (!frameLoop) {
        engine::Node* node = GetNode();
        if (!node) return;
        frameLoop = node->Add<lua::LuaFrameLoop>();
        mFrameLoop = frameLoop;
    }
    frameLoop->SetState(luaState.get());
}

void LuaHostComponent::DestroyState() {
    if (lua::LuaFrameLoop* frameLoop = mFrameLoop.Get()) {
        frameLoop->SetState(nullptr);
        frameLoop->Destroy();
    }
    mFrameLoop.Reset();
    luaState.reset();
}

void LuaHostComponent::InitLoader() { mDefaultLoader = std::make_unique<lua::LuaFileLoader>(); }

void LuaHostComponent::OpenLibs() { luaState->OpenStandardLibraries(); }

void LuaHostComponent::Bind() {
    lua::Registry registry;
    lua::RegisterAllBindings(registry);
    registry.Install(luaState->L());
}

void LuaHostComponent::LoadLuaFiles() { luaState->DoFile("main.lua"); }

}  // namespace hearth
