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
char CTYPES_KEY[1];      // value type id -> its LuaJIT C type (vectors and colours as cdata)
char CTYPEIDS_KEY[1];    // LuaJIT C type id -> value type id
char METATYPED_KEY[1];   // value type id -> true once its C type has its metatable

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

// Pushes the runtime table under `key` if it exists (true), else nothing (false).
bool GetRuntimeTable(lua_State* L, char* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// Value cdata ---------------------------------------------------------------------------------
//
// The C API has no call for a cdata's C type, which the host needs to tell a Vector2 from a
// Vector3. LuaJIT keeps the type id (16 bits) in the object header just before the payload that
// lua_topointer gives; where exactly depends on how LuaJIT was built. The first install probes
// the candidate places with values of known types and uses cdata only when exactly one of them
// holds the id each time (and lua_topointer gives the payload); otherwise values stay boxes.
int gCTypeIdOffset = -1;  // bytes before the payload; 0: cdata unusable; -1: not probed yet

std::uint16_t CTypeIdBefore(const void* payload, int offset) {
    std::uint16_t id = 0;
    std::memcpy(&id, static_cast<const char*>(payload) - offset, sizeof id);
    return id;
}

// The LuaJIT ffi module, pushed (loaded into package.loaded when the state has not yet).
bool PushFfi(lua_State* L) {
    luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 4);
    lua_getfield(L, -1, "ffi");
    if (lua_istable(L, -1)) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, &luaopen_ffi);
    if (lua_pcall(L, 0, 1, 0) != 0 || !lua_istable(L, -1)) {
        lua_pop(L, 2);
        return false;
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "ffi");
    lua_remove(L, -2);
    return true;
}

// Declares the C type of a value class: (ffi, declaration, name) -> ctype, its id.
constexpr const char* DECLARE_CTYPE = R"lua(
local ffi, decl, name = ...
ffi.cdef(decl)
local ct = ffi.typeof(name)
return ct, tonumber(ct)
)lua";

// Finds where cdata keep their type id, with a value of ctype `ct` (on top) whose id is `id`.
// Leaves the stack as it was.
int ProbeCTypeIdOffset(lua_State* L, std::uint16_t id, const std::string& firstField) {
    const int top = lua_gettop(L);
    int found = 0;
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 1, 0) == 0 && lua_type(L, -1) == LUA_TCDATA_TYPE) {
        auto* payload = static_cast<float*>(const_cast<void*>(lua_topointer(L, -1)));
        if (payload) {
            payload[0] = 1.5f;
            payload[1] = -2.25f;
            lua_getfield(L, -1, firstField.c_str());
            const bool first = lua_tonumber(L, -1) == 1.5;
            lua_pop(L, 1);
            if (first)
                for (int offset : {6, 2})
                    if (CTypeIdBefore(payload, offset) == id) {
                        found = found ? -1 : offset;
                    }
        }
    }
    lua_settop(L, top);
    return found > 0 ? found : 0;
}

// Declares the C types of the value classes among `records` not yet declared in this state.
void DeclareValueCTypes(lua_State* L, const std::vector<const ClassRecord*>& records) {
    if (records.empty() || gCTypeIdOffset == 0) return;
    const int top = lua_gettop(L);
    if (!PushFfi(L)) return;
    const int ffi = lua_gettop(L);
    PushRuntimeTable(L, CTYPES_KEY);
    const int ctypes = lua_gettop(L);
    PushRuntimeTable(L, CTYPEIDS_KEY);
    const int ids = lua_gettop(L);
    for (const ClassRecord* c : records) {
        lua_rawgeti(L, ctypes, static_cast<int>(c->type));
        const bool known = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (known) continue;
        std::string name = "hearth_" + c->QualifiedName();
        for (char& ch : name)
            if (ch == '.') ch = '_';
        std::string fields = c->cdataFields;
        for (char& ch : fields)
            if (ch == ' ') ch = ',';
        std::string decl = "typedef struct { float " + fields + "; } " + name + ";";
        if (luaL_loadstring(L, DECLARE_CTYPE) != 0) break;
        lua_pushvalue(L, ffi);
        lua_pushlstring(L, decl.data(), decl.size());
        lua_pushlstring(L, name.data(), name.size());
        if (lua_pcall(L, 3, 2, 0) != 0 || !lua_isnumber(L, -1)) {
            lua_settop(L, ids);
            continue;
        }
        const auto id = static_cast<std::uint16_t>(lua_tonumber(L, -1));
        lua_pop(L, 1);  // the ctype stays on top
        const std::string first = fields.substr(0, fields.find(','));
        if (gCTypeIdOffset < 0) gCTypeIdOffset = ProbeCTypeIdOffset(L, id, first);
        if (gCTypeIdOffset == 0) break;
        // The probe must hold for every type, not only the first.
        if (ProbeCTypeIdOffset(L, id, first) != gCTypeIdOffset) {
            gCTypeIdOffset = 0;
            break;
        }
        lua_pushvalue(L, -1);
        lua_rawseti(L, ctypes, static_cast<int>(c->type));
        lua_pop(L, 1);
        lua_pushnumber(L, c->type);
        lua_rawseti(L, ids, id);
    }
    if (gCTypeIdOffset == 0) {
        // Unusable here: forget every C type of this state, values stay boxes.
        lua_pushlightuserdata(L, CTYPES_KEY);
        lua_pushnil(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_settop(L, top);
}

// Makers of the fast accessor closures of one value layout (fields "x y"): called with (type,
// ffi.istype, ffi.cast), they return getter and setter makers, each taking the C function as a
// light userdata, the value's C type and the wrapper closure to fall back on.
std::string FastMakersSource(const char* fieldNames) {
    std::vector<std::string> fields;
    std::string current;
    for (const char* p = fieldNames;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!current.empty()) fields.push_back(current);
            current.clear();
            if (*p == 0) break;
        } else {
            current += *p;
        }
    }
    std::string reads, args;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i < fields.size()) reads += (i ? ", p[" : "p[") + std::to_string(i) + "]";
        args += ", " + (i < fields.size() ? "v." + fields[i] : std::string("0"));
    }
    return "local type, istype, cast = ...\n"
           "return function(get, ct, slow)\n"
           "  get = cast('const float*(*)(const void*)', get)\n"
           "  return function(obj)\n"
           "    if type(obj) == 'userdata' then\n"
           "      local p = get(obj)\n"
           "      if p ~= nil then return ct(" +
           reads +
           ") end\n"
           "    end\n"
           "    return slow(obj)\n"
           "  end\n"
           "end, function(set, ct, slow)\n"
           "  set = cast('int(*)(const void*, double, double, double, double)', set)\n"
           "  return function(obj, v)\n"
           "    if type(obj) == 'userdata' and istype(ct, v) and set(obj" +
           args +
           ") ~= 0 then return end\n"
           "    return slow(obj, v)\n"
           "  end\n"
           "end\n";
}

// Builders of the lookup functions, written in Lua so that the JIT compiles member lookups
// into the caller's trace: a method is one table lookup away, a variable one getter call.
constexpr const char* BUILDERS = R"lua(
local rawget, rawset, error, tostring = rawget, rawset, error, tostring
local B = {}
function B.instance(methods, getters)
  return function(obj, k)
    local g = getters[k]
    if g ~= nil then return g(obj) end
    return rawget(methods, k)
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

const void* CDataValueBytes(lua_State* L, int idx, TypeId* type) {
    if (gCTypeIdOffset <= 0) return nullptr;
    const void* payload = lua_topointer(L, idx);
    if (!payload) return nullptr;
    const std::uint16_t id = CTypeIdBefore(payload, gCTypeIdOffset);
    if (!GetRuntimeTable(L, CTYPEIDS_KEY)) return nullptr;
    lua_rawgeti(L, -1, id);
    const auto t = static_cast<TypeId>(lua_tonumber(L, -1));
    lua_pop(L, 2);
    if (!t) return nullptr;
    *type = t;
    return payload;
}

void PushValue(lua_State* L, TypeId type, const void* bytes, std::size_t size) {
    if (GetRuntimeTable(L, CTYPES_KEY)) {
        lua_rawgeti(L, -1, static_cast<int>(type));
        if (!lua_isnil(L, -1)) {
            lua_remove(L, -2);
            lua_call(L, 0, 1);  // a zeroed value of the C type: one allocation, no metatable to set
            std::memcpy(const_cast<void*>(lua_topointer(L, -1)), bytes, size);
            return;
        }
        lua_pop(L, 2);
    }
    Box* b = NewValueBox(L, type);
    std::memcpy(b->storage, bytes, size);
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
    TypeId value = 0;
    if (lua_type(L, idx) == LUA_TCDATA_TYPE && CDataValueBytes(L, idx, &value)) return TypeName(value);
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

    std::vector<const ClassRecord*> values;
    for (auto& c : mClasses)
        if (c.kind == ClassKind::Value && c.cdataFields) values.push_back(&c);
    DeclareValueCTypes(L, values);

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
    const bool cdata = GetRuntimeTable(L, CTYPES_KEY);
    if (!cdata) lua_pushnil(L);
    const int ctypes = lua_gettop(L);
    // The FFI calls of fast variables: a table of (getter maker, setter maker) per value type,
    // filled on first use; nil when the state has no value cdata.
    lua_newtable(L);
    const int makers = lua_gettop(L);
    const int ffi = cdata && PushFfi(L) ? lua_gettop(L) : 0;
    if (!ffi) lua_pushnil(L);
    lua_getglobal(L, "type");
    const int typeFn = lua_gettop(L);
    const bool fastCalls = ffi && lua_isfunction(L, typeFn);
    // Pushes the maker (0 getter, 1 setter) of fast accessors carrying `value`, or nothing.
    auto pushMaker = [&](const ClassRecord* valueClass, int which) -> bool {
        if (!fastCalls || !valueClass) return false;
        lua_rawgeti(L, makers, static_cast<int>(valueClass->type));
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            const std::string source = FastMakersSource(valueClass->cdataFields);
            if (luaL_loadbuffer(L, source.data(), source.size(), "=hearth.fast") != 0)
                throw std::logic_error(lua_tostring(L, -1));
            lua_pushvalue(L, typeFn);
            lua_getfield(L, ffi, "istype");
            lua_getfield(L, ffi, "cast");
            lua_call(L, 3, 2);
            lua_createtable(L, 2, 0);
            lua_insert(L, -3);
            lua_rawseti(L, -3, 2);
            lua_rawseti(L, -2, 1);
            lua_pushvalue(L, -1);
            lua_rawseti(L, makers, static_cast<int>(valueClass->type));
        }
        lua_rawgeti(L, -1, which + 1);
        lua_remove(L, -2);
        return true;
    };
    auto valueRecord = [&](TypeId type) -> const ClassRecord* {
        auto it = byType.find(type);
        if (it != byType.end()) return it->second->cdataFields ? it->second : nullptr;
        auto known = KnownRecords().find(type);
        return known != KnownRecords().end() && known->second.cdataFields ? &known->second : nullptr;
    };
    // Pushes the C type of a value class (nothing when it has none here).
    auto pushCType = [&](TypeId type) -> bool {
        if (!cdata) return false;
        lua_rawgeti(L, ctypes, static_cast<int>(type));
        if (!lua_isnil(L, -1)) return true;
        lua_pop(L, 1);
        return false;
    };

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
                // Instances look up getters before functions: a function or constant replaces
                // an inherited variable of its name.
                case MemberKind::Function:
                    PushMember(L, m.function, where);
                    lua_setfield(L, cls, m.name.c_str());
                    lua_pushnil(L);
                    lua_setfield(L, getters, m.name.c_str());
                    break;
                case MemberKind::Constant:
                    lua_pushnumber(L, m.value);
                    lua_setfield(L, cls, m.name.c_str());
                    lua_pushnil(L);
                    lua_setfield(L, getters, m.name.c_str());
                    break;
                case MemberKind::Variable:
                case MemberKind::ReadOnly: {
                    bool rw = m.kind == MemberKind::Variable;
                    setIn(getters, m.getter);
                    setIn(setters, rw ? m.setter : nullptr);
                    // Fast variables: an FFI call in front of each wrapper, the wrapper behind.
                    const ClassRecord* value = m.fastGet ? valueRecord(m.fastType) : nullptr;
                    for (int which = 0; value && which < (rw ? 2 : 1); ++which) {
                        if (!pushCType(m.fastType)) break;
                        const int ct = lua_gettop(L);
                        if (!pushMaker(value, which)) {
                            lua_pop(L, 1);
                            break;
                        }
                        if (which == 0)
                            lua_pushlightuserdata(L, reinterpret_cast<void*>(m.fastGet));
                        else
                            lua_pushlightuserdata(L, reinterpret_cast<void*>(m.fastSet));
                        lua_pushvalue(L, ct);
                        lua_getfield(L, which == 0 ? getters : setters, m.name.c_str());
                        lua_call(L, 3, 1);
                        lua_setfield(L, which == 0 ? getters : setters, m.name.c_str());
                        lua_pop(L, 1);
                    }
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
            // A value class with a C type here: its cdata take this metatable (once per state;
            // a C type's metatable cannot change).
            if (c.kind == ClassKind::Value && pushCType(c.type)) {
                const int ct = lua_gettop(L);
                PushRuntimeTable(L, METATYPED_KEY);
                lua_rawgeti(L, -1, static_cast<int>(c.type));
                const bool done = lua_toboolean(L, -1);
                lua_pop(L, 1);
                if (!done && ffi) {
                    lua_getfield(L, ffi, "metatype");
                    lua_pushvalue(L, ct);
                    lua_pushvalue(L, mt);
                    if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
                    lua_pushboolean(L, 1);
                    lua_rawseti(L, -2, static_cast<int>(c.type));
                }
                lua_settop(L, mt);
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
        lua_settop(L, typeFn);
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
