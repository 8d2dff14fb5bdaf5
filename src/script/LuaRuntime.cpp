#include "script/LuaRuntime.h"

#include <cinttypes>
#include <cstdio>
#include <typeindex>
#include <unordered_map>

namespace hearth::lua {

namespace {

// Registry keys of the per-state runtime tables: addresses, so that a lookup hashes no string.
char CACHE_KEY[1];       // instance id / pointer -> box (weak values)
char META_KEY[1];        // type id -> instance metatable
char CLASSNAMES_KEY[1];  // class table -> qualified name (weak keys)
char CLASSTYPES_KEY[1];  // class table -> type id (weak keys)

struct Types {
    std::vector<TypeMeta> metas{TypeMeta{"?", 0, nullptr}};  // index 0: none
    std::unordered_map<std::type_index, TypeId> byCpp;
    TypeId next = 1;
};
Types& GetTypes() {
    static Types types;
    return types;
}

void PushRuntimeTable(lua_State* L, char* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    if (key != META_KEY) {
        lua_createtable(L, 0, 1);
        lua_pushstring(L, key == CACHE_KEY ? "v" : "k");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushlightuserdata(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Builders of the lookup functions, written in Lua so that the JIT compiles member lookups
// into the caller's trace: a method is one table lookup away, a variable one getter call.
constexpr const char* BUILDERS = R"lua(
local rawget, rawset, error, tostring = rawget, rawset, error, tostring
local B = {}
function B.instance(methods, getters)
  return function(obj, k)
    local v = rawget(methods, k)
    if v ~= nil then return v end
    local g = getters[k]
    if g ~= nil then return g(obj) end
    return nil
  end
end
function B.static(getters)
  return function(t, k)
    local g = getters[k]
    if g ~= nil then return g(t) end
    return nil
  end
end
function B.newindex(setters, readonly, name)
  return function(obj, k, v)
    local s = setters[k]
    if s ~= nil then return s(obj, v) end
    if readonly[k] then error(name .. "." .. tostring(k) .. " is read-only", 2) end
    error(name .. " has no member '" .. tostring(k) .. "' to assign", 2)
  end
end
function B.staticnewindex(setters, readonly, name)
  return function(t, k, v)
    local s = setters[k]
    if s ~= nil then return s(t, v) end
    if readonly[k] then error(name .. "." .. tostring(k) .. " is read-only", 2) end
    rawset(t, k, v)
  end
end
return B
)lua";

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) {
        lua_pushstring(L, "?");
        return 1;
    }
    const std::string& name = TypeName(b->type);
    char buffer[64];
    switch (b->kind) {
    case BoxKind::Object:
        std::snprintf(buffer, sizeof buffer, ": %" PRId64 "%s", static_cast<std::int64_t>(b->id),
                      engine::Object::Find(b->id) ? "" : " (destroyed)");
        break;
    case BoxKind::Shared: std::snprintf(buffer, sizeof buffer, ": %p", b->ptr); break;
    case BoxKind::Value: buffer[0] = 0; break;
    }
    lua_pushstring(L, (name + buffer).c_str());
    return 1;
}

// Static classes that Lua constructs have no identity worth showing: their name alone.
int NameToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    lua_pushstring(L, b ? TypeName(b->type).c_str() : "?");
    return 1;
}

int BoxEquals(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    bool same = false;
    if (a && b && a->kind == b->kind) {
        switch (a->kind) {
        case BoxKind::Object: same = a->id == b->id; break;
        case BoxKind::Shared: same = a->ptr == b->ptr; break;
        case BoxKind::Value:
            same = a->type == b->type && std::memcmp(a->storage, b->storage, sizeof a->storage) == 0;
            break;
        }
    }
    lua_pushboolean(L, same);
    return 1;
}

int BoxCollect(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (b && b->kind == BoxKind::Shared) {
        b->Holder().reset();
        b->ptr = nullptr;
    }
    return 0;
}

Box* NewBox(lua_State* L, TypeId type, BoxKind kind) {
    void* memory = lua_newuserdata(L, sizeof(Box));
    Box* b = static_cast<Box*>(memory);
    b->magic = BOX_MAGIC;
    b->type = type;
    b->kind = kind;
    b->id = 0;
    b->ptr = nullptr;
    std::memset(b->storage, 0, sizeof b->storage);
    return b;
}

// Pushes the wrapper closure of a member, named for messages.
void PushMember(lua_State* L, lua_CFunction f, const std::string& where) {
    lua_pushlstring(L, where.data(), where.size());
    lua_pushcclosure(L, f, 1);
}

}  // namespace

// Types ----------------------------------------------------------------------------------------

TypeId NewTypeId() { return GetTypes().next++; }

void DeclareType(TypeId id, const std::type_info& cpp, std::string name, TypeId parent, void* (*toParent)(void*)) {
    Types& t = GetTypes();
    if (t.metas.size() <= id) t.metas.resize(id + 1);
    t.metas[id] = TypeMeta{std::move(name), parent, toParent};
    t.byCpp[std::type_index(cpp)] = id;
}

const TypeMeta* FindType(TypeId id) {
    Types& t = GetTypes();
    return id < t.metas.size() && !t.metas[id].name.empty() ? &t.metas[id] : nullptr;
}

const std::string& TypeName(TypeId id) {
    static const std::string unknown = "?";
    const TypeMeta* m = FindType(id);
    return m ? m->name : unknown;
}

void DeclareBoundAs(const std::type_info& cpp, TypeId bound) { GetTypes().byCpp[std::type_index(cpp)] = bound; }

TypeId BoundTypeOf(const std::type_info& cpp) {
    Types& t = GetTypes();
    auto it = t.byCpp.find(std::type_index(cpp));
    return it == t.byCpp.end() ? 0 : it->second;
}

bool IsDerived(TypeId have, TypeId want) {
    for (const TypeMeta* m = FindType(have); m && m->parent; m = FindType(m->parent))
        if (m->parent == want) return true;
    return false;
}

// Boxes ----------------------------------------------------------------------------------------

bool SetTypeMetatable(lua_State* L, TypeId type) {
    PushRuntimeTable(L, META_KEY);
    for (TypeId t = type; t; t = FindType(t) ? FindType(t)->parent : 0) {
        lua_rawgeti(L, -1, static_cast<int>(t));
        if (lua_istable(L, -1)) {
            lua_remove(L, -2);
            lua_setmetatable(L, -2);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

void PushObject(lua_State* L, engine::Object* object, TypeId staticType) {
    if (!object || object->IsDestroyed()) {
        lua_pushnil(L);
        return;
    }
    const lua_Number key = static_cast<lua_Number>(object->GetInstanceID());
    PushRuntimeTable(L, CACHE_KEY);
    lua_pushnumber(L, key);
    lua_rawget(L, -2);
    if (ToBox(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    // The most derived bound type: a component pushed as Component reads as its own class.
    TypeId type = BoundTypeOf(typeid(*object));
    if (!type || !IsA(type, staticType)) type = staticType;
    Box* b = NewBox(L, type, BoxKind::Object);
    b->id = object->GetInstanceID();
    if (!SetTypeMetatable(L, type)) {
        lua_pop(L, 2);
        lua_pushnil(L);  // a type this state does not bind: nothing Lua could use
        return;
    }
    lua_pushnumber(L, key);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void PushSharedBox(lua_State* L, std::shared_ptr<void> holder, void* ptr, TypeId type) {
    PushRuntimeTable(L, CACHE_KEY);
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    if (Box* cached = ToBox(L, -1); cached && cached->ptr == ptr && cached->Holder()) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    Box* b = NewBox(L, type, BoxKind::Shared);
    new (b->storage) std::shared_ptr<void>(std::move(holder));
    b->ptr = ptr;
    if (!SetTypeMetatable(L, type)) {
        b->Holder().reset();
        lua_pop(L, 2);
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

Box* NewValueBox(lua_State* L, TypeId type) {
    Box* b = NewBox(L, type, BoxKind::Value);
    b->ptr = b->storage;
    SetTypeMetatable(L, type);
    return b;
}

TypeId ClassTableType(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) return 0;
    idx = idx < 0 && idx > LUA_REGISTRYINDEX ? lua_gettop(L) + idx + 1 : idx;
    PushRuntimeTable(L, CLASSTYPES_KEY);
    lua_pushvalue(L, idx);
    lua_rawget(L, -2);
    TypeId t = lua_isnumber(L, -1) ? static_cast<TypeId>(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 2);
    return t;
}

bool PushClassTable(lua_State* L, std::string_view name) {
    PushRuntimeTable(L, CLASSNAMES_KEY);
    const int names = lua_gettop(L);
    int found = 0;  // stack index of the best match
    bool exact = false;
    lua_pushnil(L);
    while (lua_next(L, names) != 0) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        std::string_view qname(s ? s : "", s ? len : 0);
        bool isExact = qname == name;
        bool isShort = !isExact && qname.size() > name.size() && qname.ends_with(name) &&
                       qname[qname.size() - name.size() - 1] == '.';
        lua_pop(L, 1);
        if ((isExact && !exact) || (isShort && !found)) {
            if (found) lua_remove(L, found);
            lua_pushvalue(L, -1);  // the key: the class table
            lua_insert(L, names + 1);
            found = names + 1;
            exact = isExact;
        }
    }
    if (!found) {
        lua_pop(L, 1);
        return false;
    }
    lua_remove(L, names);
    return true;
}

void ClearObjectCache(lua_State* L) {
    lua_pushlightuserdata(L, CACHE_KEY);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Errors ---------------------------------------------------------------------------------------

std::string DescribeArg(lua_State* L, int idx) {
    if (Box* b = ToBox(L, idx)) {
        if (b->kind == BoxKind::Object && !engine::Object::Find(b->id)) return TypeName(b->type) + " (destroyed)";
        return TypeName(b->type);
    }
    return lua_typename(L, lua_type(L, idx));
}

void RefuseSelf(lua_State* L, const std::string& expected, const char* problem) {
    std::string where = WhereOf(L);
    if (problem) throw BindError(where + ": " + problem);
    throw BindError(where + ": self must be " + expected + ", got " + DescribeArg(L, 1) + " (call it with ':')");
}

// Values ---------------------------------------------------------------------------------------

namespace {
std::shared_ptr<StateToken> TokenOf(lua_State* L);
}

LuaFunctionPtr NewFunctionRef(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    auto token = TokenOf(L);
    if (!token) throw BindError("this Lua state keeps no references");
    lua_pushvalue(L, idx);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return std::make_shared<LuaFunctionRef>(std::move(token), ref);
}

LuaValuePtr NewValueRef(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return nullptr;
    auto token = TokenOf(L);
    if (!token) throw BindError("this Lua state keeps no references");
    lua_pushvalue(L, idx);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return std::make_shared<LuaValueRef>(std::move(token), ref);
}

std::any Arg<std::any>::Get(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return std::any(lua_toboolean(L, idx) != 0);
    case LUA_TNUMBER: return std::any(static_cast<double>(lua_tonumber(L, idx)));
    case LUA_TSTRING: return std::any(Arg<std::string>::Get(L, idx));
    default: return std::any(NewValueRef(L, idx));
    }
}

void Push(lua_State* L, const std::any& v) {
    if (!v.has_value()) {
        lua_pushnil(L);
    } else if (auto* ref = std::any_cast<LuaValuePtr>(&v)) {
        Push(L, *ref);
    } else if (auto* f = std::any_cast<LuaFunctionPtr>(&v)) {
        Push(L, *f);
    } else if (auto* d = std::any_cast<double>(&v)) {
        lua_pushnumber(L, *d);
    } else if (auto* i = std::any_cast<int>(&v)) {
        lua_pushnumber(L, *i);
    } else if (auto* l = std::any_cast<long long>(&v)) {
        lua_pushnumber(L, static_cast<lua_Number>(*l));
    } else if (auto* fl = std::any_cast<float>(&v)) {
        lua_pushnumber(L, *fl);
    } else if (auto* b = std::any_cast<bool>(&v)) {
        lua_pushboolean(L, *b);
    } else if (auto* s = std::any_cast<std::string>(&v)) {
        Push(L, *s);
    } else if (auto* o = std::any_cast<engine::Object*>(&v)) {
        PushObject(L, *o, 0);
    } else {
        lua_pushnil(L);  // a host value Lua has no use for
    }
}

// The state token lives in the registry as a light userdata to the StateOwner's token holder.
namespace {
constexpr const char* TOKEN_KEY = "hearth.token";
std::shared_ptr<StateToken> TokenOf(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, TOKEN_KEY);
    auto* holder = static_cast<std::shared_ptr<StateToken>*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return holder ? *holder : nullptr;
}
}  // namespace

void AttachToken(lua_State* L, std::shared_ptr<StateToken>* holder) {
    lua_pushlightuserdata(L, holder);
    lua_setfield(L, LUA_REGISTRYINDEX, TOKEN_KEY);
}

// Registry -------------------------------------------------------------------------------------

namespace {
// The last record of each bound type in any registry: a registry may add classes whose base
// another registry installed (a test's or a tool's own classes on top of the host's).
std::unordered_map<TypeId, ClassRecord>& KnownRecords() {
    static std::unordered_map<TypeId, ClassRecord> records;
    return records;
}
}  // namespace

ClassRecord& Registry::Add(ClassRecord record) {
    for (auto& c : mClasses)
        if (c.QualifiedName() == record.QualifiedName())
            throw std::logic_error("Lua class registered twice: " + record.QualifiedName());
    mClasses.push_back(std::move(record));
    return mClasses.back();
}

ClassBuilder<void> Registry::Library(std::string ns, std::string name, std::string summary) {
    ClassRecord r;
    r.ns = std::move(ns);
    r.name = std::move(name);
    r.kind = ClassKind::Library;
    r.summary = std::move(summary);
    Add(std::move(r));
    return ClassBuilder<void>(*this, mClasses.size() - 1);
}

const ClassRecord* Registry::Find(std::string_view qualifiedName) const {
    for (auto& c : mClasses)
        if (c.QualifiedName() == qualifiedName) return &c;
    return nullptr;
}

void Registry::Install(lua_State* L) const {
    const int top = lua_gettop(L);
    std::unordered_map<TypeId, const ClassRecord*> byType;
    for (auto& c : mClasses)
        if (c.type) {
            KnownRecords()[c.type] = c;
            byType[c.type] = &c;
        }

    if (luaL_loadstring(L, BUILDERS) != 0) throw std::logic_error(lua_tostring(L, -1));
    lua_call(L, 0, 1);
    const int builders = lua_gettop(L);
    // One closure of each shared metamethod, so that "__eq" is the same value in every
    // metatable (Lua compares objects of two classes only when their "__eq" is the same).
    lua_pushcfunction(L, &BoxEquals);
    const int eq = lua_gettop(L);
    lua_pushcfunction(L, &BoxToString);
    const int tostr = lua_gettop(L);
    lua_pushcfunction(L, &BoxCollect);
    const int gc = lua_gettop(L);
    PushRuntimeTable(L, META_KEY);
    const int metas = lua_gettop(L);
    PushRuntimeTable(L, CLASSNAMES_KEY);
    const int classnames = lua_gettop(L);
    PushRuntimeTable(L, CACHE_KEY);
    lua_pop(L, 1);

    for (const ClassRecord& c : mClasses) {
        const std::string qname = c.QualifiedName();
        std::vector<const ClassRecord*> chain{&c};
        while (chain.back()->base) {
            auto it = byType.find(chain.back()->base);
            if (it != byType.end()) {
                chain.push_back(it->second);
                continue;
            }
            auto known = KnownRecords().find(chain.back()->base);
            if (known == KnownRecords().end())
                throw std::logic_error("Lua class " + qname + ": base " + TypeName(chain.back()->base) +
                                       " is not registered");
            chain.push_back(&known->second);
        }

        lua_newtable(L);  // class table: functions and constants, own and inherited
        const int cls = lua_gettop(L);
        lua_newtable(L);  // instance getters (static ones too)
        const int getters = lua_gettop(L);
        lua_newtable(L);  // instance setters
        const int setters = lua_gettop(L);
        lua_newtable(L);  // static getters
        const int sgetters = lua_gettop(L);
        lua_newtable(L);  // static setters
        const int ssetters = lua_gettop(L);
        lua_newtable(L);  // read-only names
        const int readonly = lua_gettop(L);

        // From the root base down, so that a class's own member replaces an inherited one.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const ClassRecord& owner = **it;
            const std::string oname = owner.QualifiedName();
            for (const MemberRecord& m : owner.members) {
                const std::string where = oname + "." + m.name;
                auto setIn = [&](int table, lua_CFunction f) {
                    if (f)
                        PushMember(L, f, where);
                    else
                        lua_pushnil(L);
                    lua_setfield(L, table, m.name.c_str());
                };
                switch (m.kind) {
                case MemberKind::Function:
                    PushMember(L, m.function, where);
                    lua_setfield(L, cls, m.name.c_str());
                    break;
                case MemberKind::Constant:
                    lua_pushnumber(L, m.value);
                    lua_setfield(L, cls, m.name.c_str());
                    break;
                case MemberKind::Variable:
                case MemberKind::ReadOnly: {
                    bool rw = m.kind == MemberKind::Variable;
                    setIn(getters, m.getter);
                    setIn(setters, rw ? m.setter : nullptr);
                    if (m.isStatic) {
                        setIn(sgetters, m.getter);
                        setIn(ssetters, rw ? m.setter : nullptr);
                    }
                    if (rw)
                        lua_pushnil(L);
                    else
                        lua_pushboolean(L, 1);
                    lua_setfield(L, readonly, m.name.c_str());
                    break;
                }
                }
            }
        }

        // The class table's own metatable: static variables and read-only names.
        lua_createtable(L, 0, 2);
        lua_getfield(L, builders, "static");
        lua_pushvalue(L, sgetters);
        lua_call(L, 1, 1);
        lua_setfield(L, -2, "__index");
        lua_getfield(L, builders, "staticnewindex");
        lua_pushvalue(L, ssetters);
        lua_pushvalue(L, readonly);
        lua_pushlstring(L, qname.data(), qname.size());
        lua_call(L, 3, 1);
        lua_setfield(L, -2, "__newindex");
        lua_setmetatable(L, cls);

        if (c.kind != ClassKind::Library) {
            lua_createtable(L, 0, 8);
            const int mt = lua_gettop(L);
            lua_getfield(L, builders, "instance");
            lua_pushvalue(L, cls);
            lua_pushvalue(L, getters);
            lua_call(L, 2, 1);
            lua_setfield(L, mt, "__index");
            lua_getfield(L, builders, "newindex");
            lua_pushvalue(L, setters);
            lua_pushvalue(L, readonly);
            lua_pushlstring(L, qname.data(), qname.size());
            lua_call(L, 3, 1);
            lua_setfield(L, mt, "__newindex");
            if (c.kind == ClassKind::Constructible)
                lua_pushcfunction(L, &NameToString);
            else
                lua_pushvalue(L, tostr);
            lua_setfield(L, mt, "__tostring");
            if (c.kind != ClassKind::Constructible) {
                lua_pushvalue(L, eq);
                lua_setfield(L, mt, "__eq");
            }
            if (c.kind == ClassKind::Shared || c.kind == ClassKind::Constructible) {
                lua_pushvalue(L, gc);
                lua_setfield(L, mt, "__gc");
            }
            lua_pushlstring(L, qname.data(), qname.size());
            lua_setfield(L, mt, "__name");
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                for (auto& [name, f] : (*it)->metamethods) {
                    lua_pushcfunction(L, f);
                    lua_setfield(L, mt, name.c_str());
                }
            lua_rawseti(L, metas, static_cast<int>(c.type));
        }

        // Into its namespace table (made on first use) or the global namespace.
        if (c.ns.empty()) {
            lua_pushvalue(L, cls);
            lua_setglobal(L, c.name.c_str());
        } else {
            lua_getglobal(L, c.ns.c_str());
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                lua_newtable(L);
                lua_pushvalue(L, -1);
                lua_setglobal(L, c.ns.c_str());
            }
            lua_pushvalue(L, cls);
            lua_setfield(L, -2, c.name.c_str());
            lua_pop(L, 1);
        }
        lua_pushvalue(L, cls);
        lua_pushlstring(L, qname.data(), qname.size());
        lua_rawset(L, classnames);
        if (c.type) {
            PushRuntimeTable(L, CLASSTYPES_KEY);
            lua_pushvalue(L, cls);
            lua_pushnumber(L, c.type);
            lua_rawset(L, -3);
        }
        lua_settop(L, classnames);
    }
    lua_settop(L, top);
}

// Documentation --------------------------------------------------------------------------------

namespace {
const char* KindName(ClassKind k) {
    switch (k) {
    case ClassKind::Object: return "engine object (by instance id; a destroyed object reads as nil)";
    case ClassKind::Shared: return "shared host object";
    case ClassKind::Constructible: return "static class, constructible with New";
    case ClassKind::Library: return "static library";
    case ClassKind::Value: return "value type";
    }
    return "";
}
const char* MemberKindName(MemberKind k) {
    switch (k) {
    case MemberKind::Function: return "F";
    case MemberKind::Variable: return "V";
    case MemberKind::ReadOnly: return "R";
    case MemberKind::Constant: return "C";
    }
    return "";
}
std::string Escape(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '|')
            out += "\\|";
        else
            out += ch;
    }
    return out;
}
}  // namespace

std::string ApiReference(const Registry& registry) {
    std::string out;
    out += "# Hearth Lua API reference\n\n";
    out += "Generated from the binding registration tables by `hearth lua-api` (build target `lua-api-doc`);\n";
    out += "do not edit by hand. Members are listed in registration order. Kinds: F function, V read-write\n";
    out += "variable, R read-only variable, C constant. `self` marks instance operations (call them with `:`).\n";
    out += "Several signatures for one function are overloads, tried in the order shown.\n";
    std::string ns = "\x01";
    for (const ClassRecord& c : registry.Classes()) {
        if (c.ns != ns) {
            ns = c.ns;
            out += "\n## " + (ns.empty() ? std::string("Global namespace") : "Namespace `" + ns + "`") + "\n";
        }
        out += "\n### `" + c.QualifiedName() + "`\n\n";
        out += std::string("*") + KindName(c.kind) + "*";
        if (c.base) out += "; base `" + TypeName(c.base) + "`";
        out += "\n\n";
        if (!c.summary.empty()) out += c.summary + "\n\n";
        if (c.members.empty()) continue;
        out += "| Member | Kind | Type |\n|---|---|---|\n";
        for (const MemberRecord& m : c.members) {
            std::string type;
            if (m.kind == MemberKind::Constant) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%g", m.value);
                type = std::string("= ") + buf;
            } else {
                std::vector<std::string> all = m.signatures;
                for (auto label : m.labels) all.push_back(label());
                for (std::size_t i = 0; i < all.size(); ++i)
                    type += (i ? "<br>" : "") + std::string("`") + Escape(all[i]) + "`";
                if (m.isStatic && m.kind != MemberKind::Function) type += " (static)";
            }
            out += "| `" + m.name + "` | " + MemberKindName(m.kind) + " | " + type + " |\n";
        }
    }
    return out;
}

}  // namespace hearth::lua
