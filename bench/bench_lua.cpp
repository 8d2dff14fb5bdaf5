// The Lua boundary, ours against the raw Lua C API doing the same work, in one process and one
// Lua state (LuaJIT with its JIT on, as the host runs it). Lua-driven figures time one Lua loop
// of LOOP calls per iteration; the callback figure times LOOP host-to-Lua calls.
//   method_call      obj:Add(i) on a host component   vs a lua_CFunction in the methods table that
//                                                        is the metatable's __index, resolving the
//                                                        same instance id
//   variable_get_set obj.value = obj.value + 1         vs C __index/__newindex closures comparing
//                                                        the key with an interned upvalue
//   overloaded_call  Util.Child(node, path)            vs a raw C function telling node from
//                                                        transform and pushing the found node
//   callback         a family-1 host callback(i)       vs the same by hand: handler and function
//                                                        by lua_rawgeti, lua_pcall with the handler
//   lua_move_16k_nodes  a Lua frame moving 16,000 UI nodes through their rects  vs the same loop
//                                                        over positions in plain Lua tables
//   callback_vs_bare_pcall  the same callback           vs lua_pcall with no message handler (no
//                                                        traceback possible), for the record
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "BenchRunner.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "app/Util.h"
#include "boot/Binders.h"
#include "script/LuaBindings.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"

namespace {

using hearth::engine::InstanceId;
using hearth::engine::Node;
using hearth::engine::Object;
using hearth::engine::Transform;

constexpr int LOOP = 1000;

class Counter : public hearth::engine::Component {
public:
    double Add(double i) {
        mTotal += i;
        return mTotal;
    }
    double value = 0;

private:
    double mTotal = 0;
};

// The peers: a full userdata holding the instance id, in the strongest shape the plain C API
// offers. For methods, the metatable's __index is the methods table itself, so the lookup is a
// table access the JIT follows; for the variable, __index and __newindex are C closures that
// compare the key with the interned name in their upvalue (no strcmp, no metatable walk).
constexpr const char* PEER_META = "bench.peer";
constexpr const char* PEER_FIELD_META = "bench.peer.field";

Counter* PeerSelf(lua_State* L, const char* meta) {
    auto* id = static_cast<InstanceId*>(luaL_checkudata(L, 1, meta));
    auto* c = static_cast<Counter*>(Object::Find(*id));
    if (!c) luaL_error(L, "destroyed");
    return c;
}

int PeerAdd(lua_State* L) {
    Counter* c = PeerSelf(L, PEER_META);
    lua_pushnumber(L, c->Add(luaL_checknumber(L, 2)));
    return 1;
}

int PeerIndex(lua_State* L) {
    if (lua_rawequal(L, 2, lua_upvalueindex(1))) {
        lua_pushnumber(L, PeerSelf(L, PEER_FIELD_META)->value);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

int PeerNewIndex(lua_State* L) {
    if (!lua_rawequal(L, 2, lua_upvalueindex(1))) return luaL_error(L, "no such field");
    PeerSelf(L, PEER_FIELD_META)->value = luaL_checknumber(L, 3);
    return 0;
}

void PushPeer(lua_State* L, Object* o, const char* meta = PEER_META) {
    if (!o) {
        lua_pushnil(L);
        return;
    }
    auto* id = static_cast<InstanceId*>(lua_newuserdata(L, sizeof(InstanceId)));
    *id = o->GetInstanceID();
    luaL_getmetatable(L, meta);
    lua_setmetatable(L, -2);
}

// Util.Child's peer: a node or a transform (as our boxes hold them) and a path.
int PeerChild(lua_State* L) {
    auto* box = static_cast<hearth::lua::Box*>(lua_touserdata(L, 1));
    const char* path = luaL_checkstring(L, 2);
    if (!box) return luaL_error(L, "invalid arguments");
    Object* o = Object::Find(box->id);
    Node* found = nullptr;
    if (auto* n = dynamic_cast<Node*>(o))
        found = hearth::Util::Child(n, path);
    else if (auto* t = dynamic_cast<Transform*>(o))
        found = hearth::Util::Child(t, path);
    else
        return luaL_error(L, "invalid arguments");
    PushPeer(L, found);
    return 1;
}

struct World {
    hearth::engine::Engine engine;
    std::unique_ptr<hearth::lua::LuaState> state;
    lua_State* L = nullptr;
    Counter* counter = nullptr;
    int ours = 0, peer = 0;  // registry refs of the Lua loops
    hearth::lua::LuaFunctionPtr callback;
    int callbackRef = 0;
    std::function<void(double)> hostCallback;

    World() {
        state = std::make_unique<hearth::lua::LuaState>();
        state->OpenStandardLibraries();
        L = state->L();
        hearth::InstallBinders();
        hearth::lua::Registry registry;
        hearth::lua::RegisterAllBindings(registry);
        registry.Class<Counter, hearth::engine::Component>("", "Counter", hearth::lua::ClassKind::Object)
            .Method<&Counter::Add>("Add")
            .Field<&Counter::value>("value");
        registry.Install(L);

        Node* root = Node::Create("Root");
        Node* child = Node::Create("Child", root);
        Node::Create("Leaf", child);
        counter = root->Add<Counter>();

        luaL_newmetatable(L, PEER_META);
        lua_newtable(L);
        lua_pushcfunction(L, &PeerAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_pop(L, 1);
        luaL_newmetatable(L, PEER_FIELD_META);
        lua_pushstring(L, "value");
        lua_pushcclosure(L, &PeerIndex, 1);
        lua_setfield(L, -2, "__index");
        lua_pushstring(L, "value");
        lua_pushcclosure(L, &PeerNewIndex, 1);
        lua_setfield(L, -2, "__newindex");
        lua_pop(L, 1);
        lua_pushcfunction(L, &PeerChild);
        lua_setglobal(L, "PeerChild");

        hearth::lua::Push(L, counter);
        lua_setglobal(L, "obj");
        PushPeer(L, counter);
        lua_setglobal(L, "peer");
        PushPeer(L, counter, PEER_FIELD_META);
        lua_setglobal(L, "peerfield");
        hearth::lua::Push(L, root);
        lua_setglobal(L, "node");
        hearth::lua::Push(L, root->GetTransform());
        lua_setglobal(L, "transform");
        state->DoString("function Sink(i) sunk = i end");
        callback = state->GetFunction("Sink");
        hostCallback = hearth::lua::Arg<std::function<void(double)>>::Get(L, (lua_getglobal(L, "Sink"), -1));
        lua_pop(L, 1);
        lua_getglobal(L, "Sink");
        callbackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }

    // A Lua loop as a function, kept in the registry.
    int Loop(const std::string& body) {
        std::string source = "return function() for i = 1, " + std::to_string(LOOP) + " do " + body + " end end";
        luaL_loadstring(L, source.c_str());
        lua_call(L, 0, 1);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void Run(int ref) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            std::fprintf(stderr, "bench loop failed: %s\n", lua_tostring(L, -1));
            std::abort();
        }
    }
};

World& GetWorld() {
    static World world;
    return world;
}

void LuaLoop(benchmark::State& state, const char* body) {
    World& w = GetWorld();
    int ref = w.Loop(body);
    for (auto _ : state) w.Run(ref);
    luaL_unref(w.L, LUA_REGISTRYINDEX, ref);
}

void MethodOurs(benchmark::State& s) { LuaLoop(s, "obj:Add(i)"); }
void MethodPeer(benchmark::State& s) { LuaLoop(s, "peer:Add(i)"); }
void VariableOurs(benchmark::State& s) { LuaLoop(s, "obj.value = obj.value + 1"); }
void VariablePeer(benchmark::State& s) { LuaLoop(s, "peerfield.value = peerfield.value + 1"); }
void OverloadOurs(benchmark::State& s) {
    LuaLoop(s, "local c = Util.Child(node, 'Child/Leaf') local d = Util.Child(transform, 'Child')");
}
void OverloadPeer(benchmark::State& s) {
    LuaLoop(s, "local c = PeerChild(node, 'Child/Leaf') local d = PeerChild(transform, 'Child')");
}

void CallbackOurs(benchmark::State& state) {
    World& w = GetWorld();
    for (auto _ : state)
        for (int i = 0; i < LOOP; ++i) w.hostCallback(i);
}

// The same work by hand: the traceback handler and the function by registry reference, the
// argument, lua_pcall with that handler, the stack put back.
void CallbackPeer(benchmark::State& state) {
    World& w = GetWorld();
    lua_State* L = w.L;
    const int handler = w.state->Token()->tracebackRef;
    for (auto _ : state)
        for (int i = 0; i < LOOP; ++i) {
            int base = lua_gettop(L);
            lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
            lua_rawgeti(L, LUA_REGISTRYINDEX, w.callbackRef);
            lua_pushnumber(L, i);
            lua_pcall(L, 1, 0, base + 1);
            lua_settop(L, base);
        }
}

// For the record: a bare lua_pcall with no message handler, which could not log a traceback.
void CallbackBarePeer(benchmark::State& state) {
    World& w = GetWorld();
    lua_State* L = w.L;
    for (auto _ : state)
        for (int i = 0; i < LOOP; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, w.callbackRef);
            lua_pushnumber(L, i);
            if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
        }
}

// A Lua frame moving 16,000 UI nodes one canvas unit right through their rects, against the
// same loop over 16,000 positions kept in plain Lua tables.
constexpr int NODES = 16000;

void MoveNodesOurs(benchmark::State& state) {
    World& w = GetWorld();
    static bool made = false;
    if (!made) {
        made = true;
        Node* parent = Node::Create("Movers", nullptr, Node::Kind::UI);
        lua_createtable(w.L, NODES, 0);
        for (int i = 0; i < NODES; ++i) {
            Node* n = Node::Create("n" + std::to_string(i), parent, Node::Kind::UI);
            hearth::lua::Push(w.L, n->GetTransform());
            lua_rawseti(w.L, -2, i + 1);
        }
        lua_setglobal(w.L, "rects");
    }
    w.state->DoString("function MoveRects() for i = 1, #rects do local r = rects[i] local p = r.anchoredPosition "
                      "p.x = p.x + 1 r.anchoredPosition = p end end");
    lua_getglobal(w.L, "MoveRects");
    int ref = luaL_ref(w.L, LUA_REGISTRYINDEX);
    for (auto _ : state) w.Run(ref);
    luaL_unref(w.L, LUA_REGISTRYINDEX, ref);
}

void MoveNodesPeer(benchmark::State& state) {
    World& w = GetWorld();
    w.state->DoString("positions = {} for i = 1, " + std::to_string(NODES) +
                      " do positions[i] = {x = 0, y = 0} end "
                      "function MovePositions() for i = 1, #positions do local p = positions[i] p.x = p.x + 1 "
                      "positions[i] = p end end");
    lua_getglobal(w.L, "MovePositions");
    int ref = luaL_ref(w.L, LUA_REGISTRYINDEX);
    for (auto _ : state) w.Run(ref);
    luaL_unref(w.L, LUA_REGISTRYINDEX, ref);
}

}  // namespace

BENCHMARK(MethodOurs)->Name("method_call/ours")->UseRealTime();
BENCHMARK(MethodPeer)->Name("method_call/peer")->UseRealTime();
BENCHMARK(VariableOurs)->Name("variable_get_set/ours")->UseRealTime();
BENCHMARK(VariablePeer)->Name("variable_get_set/peer")->UseRealTime();
BENCHMARK(OverloadOurs)->Name("overloaded_call/ours")->UseRealTime();
BENCHMARK(OverloadPeer)->Name("overloaded_call/peer")->UseRealTime();
BENCHMARK(CallbackOurs)->Name("callback/ours")->UseRealTime();
BENCHMARK(CallbackPeer)->Name("callback/peer")->UseRealTime();
BENCHMARK(CallbackOurs)->Name("callback_vs_bare_pcall/ours")->UseRealTime();
BENCHMARK(CallbackBarePeer)->Name("callback_vs_bare_pcall/peer")->UseRealTime();
BENCHMARK(MoveNodesOurs)->Name("lua_move_16k_nodes/ours")->UseRealTime();
BENCHMARK(MoveNodesPeer)->Name("lua_move_16k_nodes/peer")->UseRealTime();

HEARTH_BENCH_MAIN()
