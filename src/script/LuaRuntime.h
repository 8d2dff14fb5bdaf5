#pragma once
// The Lua binding runtime: how host classes, objects and values cross into Lua.
//
// Representation. Every host object that Lua holds is a full userdata "box" tagged with the
// bound type: engine objects by instance id (looked up on every use, so a destroyed object is
// never touched: it pushes as nil and its methods raise an error), shared assets by
// std::shared_ptr (released by "__gc"), other small value types by value; vectors and colours
// are LuaJIT cdata structs instead (see CDataFields). Boxes of
// one object are cached per state, so one object is one userdata (usable as a table key) and
// "__eq" compares identities.
//
// Registration. Each subsystem's binding file fills a Registry with ClassBuilder calls:
// class name, namespace table, base class, and an ordered member list (function, read-write
// variable, read-only variable, constant). Install() turns the records into Lua tables; the
// records also generate the API reference (docs/lua-api.md).
//
// Calls. A wrapper checks the argument count and types (no Lua error raised from C++ frames:
// mismatches are C++ exceptions), calls the host operation and pushes its result. Host
// exceptions become Lua errors in one place, ReportAndRaise, after every C++ frame holding
// resources has been left. Overload sets are tried in declaration order by count, then types.
//
// Include this header only in binding and callback code (.cpp files): it pulls in Lua.
// Threading: main thread only.
#include <lua.hpp>

#include <any>
#include <cstdint>
#include <cstring>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Asset.h"
#include "engine/Object.h"
#include "engine/Padding.h"
#include "script/LuaFunction.h"
#include "script/LuaWatchdog.h"

#ifndef NDEBUG
#include <cassert>
#define HEARTH_LUA_STACK_CHECK(L, expected) assert(lua_gettop(L) == (expected))
#else
#define HEARTH_LUA_STACK_CHECK(L, expected) ((void)0)
#endif

namespace hearth::lua {

// Types ----------------------------------------------------------------------------------------

// A small process-wide number per bound C++ type (0: none).
using TypeId = std::uint32_t;
TypeId NewTypeId();
template <class T>
TypeId TypeIdOf() {
    static const TypeId id = NewTypeId();
    return id;
}

// Process-wide facts about bound types, declared at registration (the same in every state).
struct TypeMeta {
    std::string name;  // qualified Lua name ("Engine.Node", "Util")
    TypeId parent = 0;
    void* (*toParent)(void*) = nullptr;  // shared boxes: this type's pointer as the parent's
};
void DeclareType(TypeId id, const std::type_info& cpp, std::string name, TypeId parent, void* (*toParent)(void*));
const TypeMeta* FindType(TypeId id);
const std::string& TypeName(TypeId id);  // "?" when undeclared
// The bound type of a C++ dynamic type, 0 when it is not bound.
TypeId BoundTypeOf(const std::type_info& cpp);
// Lets instances of an unbound C++ class reach Lua as one of its bound bases (several concrete
// classes behind one Lua class): pushed, named and found by GetComponent as that class.
void DeclareBoundAs(const std::type_info& cpp, TypeId bound);
template <class Derived, class Bound>
void BindAs() {
    static_assert(std::is_base_of_v<Bound, Derived>, "a class reaches Lua only as one of its bases");
    DeclareBoundAs(typeid(Derived), TypeIdOf<Bound>());
}
bool IsDerived(TypeId have, TypeId want);
inline bool IsA(TypeId have, TypeId want) { return have == want || IsDerived(have, want); }

// Colours travel as their own value type (Color), vectors as Vector2/3/4.
struct Color {
    glm::vec4 rgba{1.0f};
};

// Boxes ----------------------------------------------------------------------------------------

enum class BoxKind : std::uint8_t { Object, Shared, Value };
inline constexpr std::uint32_t BOX_MAGIC = 0x48727468;  // "Hrth"

struct Box {
    std::uint32_t magic;
    TypeId type;
    BoxKind kind;
    engine::InstanceId id;  // Object
    void* ptr;              // Shared: the object; Value: &storage
    // Lua's userdata are 8-byte aligned: nothing here may ask for more.
    alignas(8) unsigned char storage[16];  // Shared: std::shared_ptr<void>; Value: the value (copied)

    std::shared_ptr<void>& Holder() { return *std::launder(reinterpret_cast<std::shared_ptr<void>*>(storage)); }
};
static_assert(sizeof(std::shared_ptr<void>) <= 16 && alignof(std::shared_ptr<void>) <= 8 && alignof(Box) == 8);

// Our box at idx, or null for anything else (other libraries' userdata included).
inline Box* ToBox(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TUSERDATA || lua_objlen(L, idx) != sizeof(Box)) return nullptr;
    Box* b = static_cast<Box*>(lua_touserdata(L, idx));
    return b->magic == BOX_MAGIC ? b : nullptr;
}

void PushObject(lua_State* L, engine::Object* object, TypeId staticType);
void PushSharedBox(lua_State* L, std::shared_ptr<void> holder, void* ptr, TypeId type);
Box* NewValueBox(lua_State* L, TypeId type);
// Sets the metatable of the bound type (or its nearest bound ancestor) on the value on top.
bool SetTypeMetatable(lua_State* L, TypeId type);

// Forgets the boxes of this state's objects: the next push of an object makes a new box (tests
// use it to compare two boxes of one object).
void ClearObjectCache(lua_State* L);

// The bound type of a class table at idx (0 when it is not one).
TypeId ClassTableType(lua_State* L, int idx);
// Pushes the class table of a bound class, by qualified name ("Engine.Image") or, failing that,
// by its own name ("Image"); false (nothing pushed) when there is none.
bool PushClassTable(lua_State* L, std::string_view name);

// Errors ---------------------------------------------------------------------------------------

// Argument mismatches and other binding failures, thrown inside wrappers and turned into Lua
// errors by ReportAndRaise.
class BindError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Name of the Lua type at idx for messages ("nil", "number", "Engine.Node", ...).
std::string DescribeArg(lua_State* L, int idx);

// Host code ------------------------------------------------------------------------------------

// Runs `body` (which returns the number of results it pushed); a host exception becomes a Lua
// error carrying its message. This is the one place where that happens. The catch block only
// stores the message: the error is raised after it, once no C++ frame needs unwinding.
template <class Body>
inline int Protect(lua_State* L, Body&& body) {
    int results = -1;
    {
        std::string message;
        try {
            results = body();
        } catch (const std::exception& e) {
            message = e.what();
        }
        if (results < 0) lua_pushlstring(L, message.data(), message.size());
    }
    if (results < 0) return lua_error(L);
    return results;
}

// Conversions ----------------------------------------------------------------------------------

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T, class = void>
struct Arg;  // Check(L, idx) -> bool; Get(L, idx) -> value; Label() -> doc text

template <class T>
struct Arg<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static bool Check(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TNUMBER; }
    static T Get(lua_State* L, int idx) {
        lua_Number n = lua_tonumber(L, idx);
        if constexpr (std::is_integral_v<T>) {
            // Out of range (or NaN) would be undefined behaviour in the cast.
            if (!(n >= static_cast<lua_Number>(std::numeric_limits<T>::lowest()) &&
                  n <= static_cast<lua_Number>(std::numeric_limits<T>::max())))
                throw BindError("number " + std::to_string(n) + " is out of range for argument " + std::to_string(idx));
        }
        return static_cast<T>(n);
    }
    static std::string Label() { return std::is_integral_v<T> ? "integer" : "number"; }
};

template <>
struct Arg<bool> {
    static bool Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TBOOLEAN || t == LUA_TNIL;
    }
    static bool Get(lua_State* L, int idx) { return lua_toboolean(L, idx) != 0; }
    static std::string Label() { return "boolean"; }
};

struct StringArg {
    static bool Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING || t == LUA_TNUMBER;
    }
    static std::string_view View(lua_State* L, int idx) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, idx, &len);
        return {s, len};
    }
    static std::string Label() { return "string"; }
};
template <>
struct Arg<std::string> : StringArg {
    static std::string Get(lua_State* L, int idx) { return std::string(View(L, idx)); }
};
template <>
struct Arg<std::string_view> : StringArg {
    static std::string_view Get(lua_State* L, int idx) { return View(L, idx); }
};
template <>
struct Arg<const char*> : StringArg {
    static const char* Get(lua_State* L, int idx) { return lua_tostring(L, idx); }
};

// Host objects by pointer: nil is null; a destroyed engine object reads as null.
template <class T>
T* SharedPointer(Box* b) {
    void* p = b->ptr;
    for (TypeId t = b->type; t != TypeIdOf<T>();) {
        const TypeMeta* m = FindType(t);
        if (!m || !m->parent || !m->toParent) return nullptr;
        p = m->toParent(p);
        t = m->parent;
    }
    return static_cast<T*>(p);
}

template <class T>
struct Arg<T*, std::enable_if_t<std::is_class_v<T>>> {
    static bool Check(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNIL) return true;
        Box* b = ToBox(L, idx);
        if (!b || !IsA(b->type, TypeIdOf<Bare<T>>())) return false;
        if constexpr (std::is_base_of_v<engine::Object, T>)
            return b->kind == BoxKind::Object;
        else
            return b->kind != BoxKind::Object;
    }
    static T* Get(lua_State* L, int idx) {
        Box* b = ToBox(L, idx);
        if (!b) return nullptr;
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            return static_cast<T*>(engine::Object::Find(b->id));
        } else if (b->kind == BoxKind::Value) {
            return static_cast<T*>(b->ptr);
        } else {
            return SharedPointer<Bare<T>>(b);
        }
    }
    static std::string Label() { return TypeName(TypeIdOf<Bare<T>>()); }
};

template <class T>
struct Arg<std::shared_ptr<T>> {
    static bool Check(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNIL) return true;
        Box* b = ToBox(L, idx);
        return b && b->kind == BoxKind::Shared && IsA(b->type, TypeIdOf<Bare<T>>());
    }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        Box* b = ToBox(L, idx);
        if (!b) return nullptr;
        T* p = SharedPointer<Bare<T>>(b);
        return p ? std::shared_ptr<T>(b->Holder(), p) : nullptr;
    }
    static std::string Label() { return TypeName(TypeIdOf<Bare<T>>()); }
};

// Value types: small trivially copyable host types held by value (vectors, colours, handles).
// A type opts in with IsValueType; a Vector4 parameter also takes a Color, and back.
template <class T>
struct IsValueType : std::false_type {};
template <>
struct IsValueType<glm::vec2> : std::true_type {};
template <>
struct IsValueType<glm::vec3> : std::true_type {};
template <>
struct IsValueType<glm::vec4> : std::true_type {};
template <>
struct IsValueType<Color> : std::true_type {};
template <>
struct IsValueType<engine::Padding> : std::true_type {};

// Vectors and colours travel as LuaJIT cdata: a struct of floats with a metatype, so a value
// Lua receives is one small allocation with no metatable to set and the JIT reads its fields
// directly. CDataFields names the fields in memory order (nullptr: the type stays a box).
template <class V>
struct CDataFields {
    static constexpr const char* FIELDS = nullptr;
};
template <>
struct CDataFields<glm::vec2> {
    static constexpr const char* FIELDS = "x y";
};
template <>
struct CDataFields<glm::vec3> {
    static constexpr const char* FIELDS = "x y z";
};
template <>
struct CDataFields<glm::vec4> {
    static constexpr const char* FIELDS = "x y z w";
};
template <>
struct CDataFields<Color> {
    static constexpr const char* FIELDS = "r g b a";
};
static_assert(sizeof(Color) == 4 * sizeof(float) && sizeof(glm::vec3) == 3 * sizeof(float));

// The cdata half of ValueBytes: the bound type of one of this state's value cdata at idx.
const void* CDataValueBytes(lua_State* L, int idx, TypeId* type);
inline constexpr int LUA_TCDATA_TYPE = 10;  // lua_type of a LuaJIT cdata

// The bytes and bound type of a value at idx (a value box, or a vector/colour cdata); null for
// anything else. Reads in place: nothing is allocated.
inline const void* ValueBytes(lua_State* L, int idx, TypeId* type) {
    const int t = lua_type(L, idx);
    if (t == LUA_TUSERDATA) {
        Box* b = ToBox(L, idx);
        if (!b || b->kind != BoxKind::Value) return nullptr;
        *type = b->type;
        return b->storage;
    }
    return t == LUA_TCDATA_TYPE ? CDataValueBytes(L, idx, type) : nullptr;
}

// Pushes a value of a bound value type: as cdata where this state has its C type, else as a box.
void PushValue(lua_State* L, TypeId type, const void* bytes, std::size_t size);

template <class V>
struct Arg<V, std::enable_if_t<IsValueType<V>::value>> {
    static_assert(std::is_trivially_copyable_v<V> && sizeof(V) <= sizeof(Box::storage));
    static bool Matches(TypeId t) {
        if constexpr (std::is_same_v<V, glm::vec4> || std::is_same_v<V, Color>)
            return t == TypeIdOf<glm::vec4>() || t == TypeIdOf<Color>();
        else
            return t == TypeIdOf<V>();
    }
    static bool Check(lua_State* L, int idx) {
        TypeId t = 0;
        return ValueBytes(L, idx, &t) && Matches(t);
    }
    static V Get(lua_State* L, int idx) {
        TypeId t = 0;
        V v{};
        if (const void* bytes = ValueBytes(L, idx, &t)) std::memcpy(static_cast<void*>(&v), bytes, sizeof(V));
        return v;
    }
    static std::string Label() { return TypeName(TypeIdOf<V>()); }
};

// Binds a state to its token (the owner keeps the holder alive as long as the state).
void AttachToken(lua_State* L, std::shared_ptr<StateToken>* holder);
// The message handler of every host-to-Lua call: the error message with a traceback.
int Traceback(lua_State* L);

// Lua functions: family 2 keeps the reference itself.
LuaFunctionPtr NewFunctionRef(lua_State* L, int idx);  // null for nil
LuaValuePtr NewValueRef(lua_State* L, int idx);        // null for nil

template <>
struct Arg<LuaFunctionPtr> {
    static bool Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TNIL;
    }
    static LuaFunctionPtr Get(lua_State* L, int idx) { return NewFunctionRef(L, idx); }
    static std::string Label() { return "function"; }
};

// Any Lua value, for host fields of type std::any: nil is empty, booleans, numbers (double)
// and strings travel as themselves, anything else as a reference to the Lua value.
template <>
struct Arg<std::any> {
    static bool Check(lua_State*, int) { return true; }
    static std::any Get(lua_State* L, int idx);
    static std::string Label() { return "any"; }
};

// Any asset: a box of one of the asset classes.
template <>
struct Arg<engine::AnyAsset> {
    static bool Check(lua_State* L, int idx);
    static engine::AnyAsset Get(lua_State* L, int idx);
    static std::string Label() { return "asset"; }
};

template <class T>
bool CheckArg(lua_State* L, int idx) {
    return Arg<Bare<T>>::Check(L, idx);
}

// Results and arguments pushed to Lua.
inline void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
template <class T>
std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>> Push(lua_State* L, T v) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
}
inline void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
inline void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
inline void Push(lua_State* L, const char* v) {
    if (v)
        lua_pushstring(L, v);
    else
        lua_pushnil(L);
}
inline void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
template <class T>
std::enable_if_t<std::is_class_v<T>> Push(lua_State* L, T* v) {
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        PushObject(L, const_cast<std::remove_cv_t<T>*>(v), TypeIdOf<std::remove_cv_t<T>>());
    } else {
        static_assert(std::is_base_of_v<engine::Object, T>,
                      "only engine objects cross by pointer; share other host objects by shared_ptr");
    }
}
template <class T>
void Push(lua_State* L, const std::shared_ptr<T>& v) {
    if (!v) {
        lua_pushnil(L);
        return;
    }
    using U = std::remove_cv_t<T>;
    PushSharedBox(L, std::const_pointer_cast<U>(v), const_cast<U*>(v.get()), TypeIdOf<U>());
}
template <class V>
std::enable_if_t<IsValueType<V>::value> Push(lua_State* L, const V& v) {
    PushValue(L, TypeIdOf<V>(), static_cast<const void*>(&v), sizeof(V));
}
inline void Push(lua_State* L, const LuaValueRef& v) { v.Push(L); }
inline void Push(lua_State* L, const LuaFunctionPtr& v) {
    if (v)
        v->Push(L);
    else
        lua_pushnil(L);
}
inline void Push(lua_State* L, const LuaValuePtr& v) {
    if (v)
        v->Push(L);
    else
        lua_pushnil(L);
}
void Push(lua_State* L, const std::any& v);
// An asset of any type, as its own class (Engine.Texture, Engine.Sprite, ...); nil when empty.
void Push(lua_State* L, const engine::AnyAsset& asset);
template <class T>
void Push(lua_State* L, const std::optional<T>& v) {
    if (v)
        Push(L, *v);
    else
        lua_pushnil(L);
}
template <class T>
void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (std::size_t i = 0; i < v.size(); ++i) {
        Push(L, v[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}
template <class Sig>
void Push(lua_State* L, const std::function<Sig>& fn);

// Arrays from Lua: a table with elements 1..n (its length), each of the element type; nil is an
// empty array.
template <class T>
struct Arg<std::vector<T>> {
    static int Absolute(lua_State* L, int idx) { return idx < 0 ? lua_gettop(L) + idx + 1 : idx; }
    static bool Check(lua_State* L, int idx) {
        if (lua_type(L, idx) == LUA_TNIL) return true;
        if (lua_type(L, idx) != LUA_TTABLE) return false;
        idx = Absolute(L, idx);
        const int n = static_cast<int>(lua_objlen(L, idx));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            bool ok = Arg<T>::Check(L, -1) && lua_type(L, -1) != LUA_TNIL;
            lua_pop(L, 1);
            if (!ok) return false;
        }
        return true;
    }
    static std::vector<T> Get(lua_State* L, int idx) {
        std::vector<T> out;
        if (lua_type(L, idx) != LUA_TTABLE) return out;
        idx = Absolute(L, idx);
        const int n = static_cast<int>(lua_objlen(L, idx));
        out.reserve(static_cast<std::size_t>(n));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            out.push_back(Arg<T>::Get(L, lua_gettop(L)));
            lua_pop(L, 1);
        }
        return out;
    }
    static std::string Label() { return Arg<T>::Label() + "[]"; }
};

template <class T>
struct ResultLabel {
    static std::string Get() {
        if constexpr (std::is_void_v<T>)
            return "";
        else if constexpr (std::is_same_v<Bare<T>, bool>)
            return "boolean";
        else if constexpr (std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>)
            return "string";
        else if constexpr (std::is_arithmetic_v<Bare<T>>)
            return std::is_integral_v<Bare<T>> ? "integer" : "number";
        else if constexpr (std::is_pointer_v<Bare<T>>)
            return TypeName(TypeIdOf<std::remove_cv_t<std::remove_pointer_t<Bare<T>>>>());
        else
            return Arg<Bare<T>>::Label();
    }
};
template <class T>
struct ResultLabel<std::shared_ptr<T>> {
    static std::string Get() { return TypeName(TypeIdOf<std::remove_cv_t<T>>()); }
};
template <>
struct ResultLabel<LuaFunctionPtr> {
    static std::string Get() { return "function"; }
};
template <>
struct ResultLabel<LuaValuePtr> {
    static std::string Get() { return "any"; }
};
template <class T>
struct ResultLabel<std::optional<T>> {
    static std::string Get() { return ResultLabel<T>::Get() + "?"; }
};
template <class T>
struct ResultLabel<std::vector<T>> {
    static std::string Get() { return ResultLabel<T>::Get() + "[]"; }
};

// Calls from the host into Lua -----------------------------------------------------------------

template <class R>
R ReadResult(lua_State* L, int idx) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        if (!Arg<Bare<R>>::Check(L, idx)) return R{};
        return Arg<Bare<R>>::Get(L, idx);
    }
}

// The cold half of a failed call: takes the error message off the stack (which goes back to
// `base`), logs it with its traceback and counts it (Call), or throws it as LuaError (strict).
void ReportCallError(StateToken* token, lua_State* L, int base);
[[noreturn]] void RaiseCallError(lua_State* L, int base);

// Calls f with the arguments; a Lua error is logged with its traceback and R{} returned.
// The hot path stays inline: the traceback handler by integer reference, one pcall.
// Once the function is on the stack only `token` is used: the state owns it too, so it outlives a
// reference (and its holder) that the Lua function destroys while it runs.
template <bool STRICT, class R, class... A>
R CallWith(const LuaFunctionRef& f, const A&... args) {
    StateToken* token = f.Token().get();
    if (!token || !token->alive) return R();
    lua_State* L = token->L;
    const int base = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, token->tracebackRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, f.Ref());
    (Push(L, args), ...);
    constexpr int results = std::is_void_v<R> ? 0 : 1;
    LuaWatchdog::NoteCall(HOST_CALL);
    if (lua_pcall(L, static_cast<int>(sizeof...(A)), results, base + 1) != 0) {
        if constexpr (STRICT) RaiseCallError(L, base);
        ReportCallError(token, L, base);
        return R();
    }
    if constexpr (std::is_void_v<R>) {
        lua_settop(L, base);
    } else {
        R r = ReadResult<R>(L, -1);
        lua_settop(L, base);
        return r;
    }
}

template <class R = void, class... A>
R Call(const LuaFunctionRef& f, const A&... args) {
    return CallWith<false, R>(f, args...);
}

// The same, raising a Lua error to the caller as LuaError (message and traceback).
template <class R = void, class... A>
R CallStrict(const LuaFunctionRef& f, const A&... args) {
    return CallWith<true, R>(f, args...);
}

// Family 1: a Lua function wrapped into a host callback of a fixed shape. Errors are logged
// with their traceback; the callback then returns R{}.
template <class Sig>
struct LuaCallback;
template <class R, class... A>
struct LuaCallback<R(A...)> {
    LuaFunctionPtr function;
    // The Lua function may replace the very callback that runs it (`item.onStart = nil`): Call
    // touches neither this wrapper nor the reference once the Lua function is running.
    R operator()(A... args) const { return Call<R>(*function, args...); }
};

template <class R, class... A>
struct Arg<std::function<R(A...)>> {
    static bool Check(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TNIL;
    }
    static std::function<R(A...)> Get(lua_State* L, int idx) {
        LuaFunctionPtr ref = NewFunctionRef(L, idx);
        if (!ref) return {};
        return LuaCallback<R(A...)>{std::move(ref)};
    }
    static std::string Label() {
        std::string s = "function(";
        bool first = true;
        ((s += (first ? "" : ", ") + ResultLabel<A>::Get(), first = false), ...);
        s += ")";
        if constexpr (!std::is_void_v<R>) s += " -> " + ResultLabel<R>::Get();
        return s;
    }
};

// A host callback reads back as the Lua function it wraps (nil for an empty or host one).
template <class Sig>
void Push(lua_State* L, const std::function<Sig>& fn) {
    if (auto* lua = fn.template target<LuaCallback<Sig>>())
        Push(L, lua->function);
    else
        lua_pushnil(L);
}

// Function traits ------------------------------------------------------------------------------

template <class F, class = void>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Self = void;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Args = std::tuple<A...>;
    using Self = C;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};
// Captureless lambdas: their call operator, without a self.
template <class L>
struct FnTraits<L, std::void_t<decltype(&L::operator())>> {
    using Op = FnTraits<decltype(&L::operator())>;
    using Ret = typename Op::Ret;
    using Args = typename Op::Args;
    using Self = void;
};

template <auto F>
constexpr bool IS_MEMBER = std::is_member_function_pointer_v<decltype(F)>;

// The object a method runs on: arg 1, of class C (or derived), alive.
// The qualified member name, kept as the wrapper closure's first upvalue.
inline const char* WhereOf(lua_State* L) {
    const char* s = lua_tostring(L, lua_upvalueindex(1));
    return s ? s : "?";
}

[[noreturn]] void RefuseSelf(lua_State* L, const std::string& expected, const char* problem);

template <class C>
C* SelfFromBox(lua_State* L, Box* b);

// The self of a value-type operation: the value in place (box storage or cdata).
template <class C>
C* ValueSelf(lua_State* L) {
    TypeId t = 0;
    void* p = const_cast<void*>(ValueBytes(L, 1, &t));
    if (!p || t != TypeIdOf<C>()) RefuseSelf(L, TypeName(TypeIdOf<C>()), nullptr);
    return static_cast<C*>(p);
}

template <class C>
C* SelfOf(lua_State* L) {
    if constexpr (IsValueType<C>::value) return ValueSelf<C>(L);
    Box* b = ToBox(L, 1);
    if (!b || !IsA(b->type, TypeIdOf<C>())) RefuseSelf(L, TypeName(TypeIdOf<C>()), nullptr);
    return SelfFromBox<C>(L, b);
}

// The self of a box already checked to be of type C (or derived).
template <class C>
C* SelfFromBox(lua_State* L, Box* b) {
    if constexpr (std::is_base_of_v<engine::Object, C>) {
        engine::Object* o = engine::Object::Find(b->id);
        if (!o) RefuseSelf(L, TypeName(TypeIdOf<C>()), "the object is destroyed");
        return static_cast<C*>(o);
    } else if (b->kind == BoxKind::Value) {
        return static_cast<C*>(b->ptr);
    } else {
        C* p = SharedPointer<C>(b);
        if (!p) RefuseSelf(L, TypeName(TypeIdOf<C>()), "the object is released");
        return p;
    }
}

template <class C>
bool SelfMatches(lua_State* L) {
    if constexpr (IsValueType<C>::value) {
        TypeId t = 0;
        return ValueBytes(L, 1, &t) && t == TypeIdOf<C>();
    }
    Box* b = ToBox(L, 1);
    return b && IsA(b->type, TypeIdOf<C>());
}

template <class Tuple, std::size_t... I>
std::string FirstBadArgument(lua_State* L, int first, std::index_sequence<I...>) {
    (void)L;
    (void)first;
    std::string out;
    (void)((CheckArg<std::tuple_element_t<I, Tuple>>(L, first + static_cast<int>(I))
                ? false
                : (out = "argument " + std::to_string(first + static_cast<int>(I)) + " must be " +
                         Arg<Bare<std::tuple_element_t<I, Tuple>>>::Label() + ", got " +
                         DescribeArg(L, first + static_cast<int>(I)),
                   true)) ||
           ...);
    return out;
}

template <class Tuple, std::size_t... I>
bool CheckAll(lua_State* L, int first, std::index_sequence<I...>) {
    (void)L;
    (void)first;
    return (CheckArg<std::tuple_element_t<I, Tuple>>(L, first + static_cast<int>(I)) && ...);
}

template <class Tuple, std::size_t... I>
std::string LabelAll(std::index_sequence<I...>) {
    std::string s;
    bool first = true;
    ((s += (first ? "" : ", ") + Arg<Bare<std::tuple_element_t<I, Tuple>>>::Label(), first = false), ...);
    return s;
}

// Calls F with Lua arguments from `first` on (already checked) and pushes its result.
template <auto F, class Self, class Tuple, std::size_t... I>
int InvokeChecked(lua_State* L, Self* self, int first, std::index_sequence<I...>) {
    using R = typename FnTraits<decltype(F)>::Ret;
    auto call = [&]() -> decltype(auto) {
        if constexpr (IS_MEMBER<F>)
            return (self->*F)(Arg<Bare<std::tuple_element_t<I, Tuple>>>::Get(L, first + static_cast<int>(I))...);
        else if constexpr (!std::is_void_v<Self>)
            return F(self, Arg<Bare<std::tuple_element_t<I, Tuple>>>::Get(L, first + static_cast<int>(I))...);
        else
            return F(Arg<Bare<std::tuple_element_t<I, Tuple>>>::Get(L, first + static_cast<int>(I))...);
    };
    if constexpr (std::is_void_v<R>) {
        call();
        return 0;
    } else {
        Push(L, call());
        return 1;
    }
}

// Shape of one callable as a member of class C: whether Lua passes a self, the parameters that
// come from Lua, and a documentation label.
template <class C, auto F, bool METHOD>
struct Callable {
    using Traits = FnTraits<decltype(F)>;
    using All = typename Traits::Args;
    static constexpr bool MEMBER = IS_MEMBER<F>;
    static constexpr bool SELF = METHOD || MEMBER;
    // A lambda used as a method takes the self as its first parameter.
    static constexpr std::size_t DROP = (METHOD && !MEMBER) ? 1 : 0;
    template <std::size_t... I>
    static auto Tail(std::index_sequence<I...>) -> std::tuple<std::tuple_element_t<I + DROP, All>...>;
    using Params = decltype(Tail(std::make_index_sequence<std::tuple_size_v<All> - DROP>()));
    static constexpr int ARITY = static_cast<int>(std::tuple_size_v<Params>);
    static constexpr int FIRST = SELF ? 2 : 1;
    static constexpr int LUA_COUNT = ARITY + (SELF ? 1 : 0);

    // `self`, when given, receives the checked box of the self so that Run need not look again.
    static bool Matches(lua_State* L, int top, Box** self = nullptr) {
        if (top != LUA_COUNT) return false;
        if constexpr (SELF && IsValueType<C>::value) {
            if (!SelfMatches<C>(L)) return false;  // Run reads the value itself
        } else if constexpr (SELF) {
            Box* b = ToBox(L, 1);
            if (!b || !IsA(b->type, TypeIdOf<C>())) return false;
            if (self) *self = b;
        }
        return CheckAll<Params>(L, FIRST, std::make_index_sequence<ARITY>());
    }
    static int Run(lua_State* L, Box* selfBox = nullptr) {
        if constexpr (SELF) {
            C* self = selfBox ? SelfFromBox<C>(L, selfBox) : SelfOf<C>(L);
            return InvokeChecked<F, C, Params>(L, self, FIRST, std::make_index_sequence<ARITY>());
        } else {
            return InvokeChecked<F, void, Params>(L, nullptr, FIRST, std::make_index_sequence<ARITY>());
        }
    }
    static std::string Label() {
        std::string s = "(";
        if constexpr (SELF) s += "self" + std::string(ARITY ? ", " : "");
        s += LabelAll<Params>(std::make_index_sequence<ARITY>()) + ")";
        std::string r = ResultLabel<typename Traits::Ret>::Get();
        if (!r.empty()) s += " -> " + r;
        return s;
    }
};

// Why a single operation refused its arguments (the slow path, for the message only).
template <class C, auto F, bool METHOD>
[[noreturn]] void RefuseArguments(lua_State* L, int top) {
    using K = Callable<C, F, METHOD>;
    std::string detail;
    if (K::SELF && !SelfMatches<C>(L)) {
        detail = "self must be " + TypeName(TypeIdOf<C>()) + ", got " + DescribeArg(L, 1) + "; call it with ':'";
    } else if (top != K::LUA_COUNT) {
        detail = "expected " + std::to_string(K::LUA_COUNT) + " argument" + (K::LUA_COUNT == 1 ? "" : "s") + ", got " +
                 std::to_string(top);
    } else {
        detail = FirstBadArgument<typename K::Params>(L, K::FIRST, std::make_index_sequence<K::ARITY>());
    }
    throw BindError(std::string("invalid arguments to method: ") + WhereOf(L) + " (" + detail + ")");
}

// Wrappers (lua_CFunctions; upvalue 1 is the qualified member name) -------------------------

template <class C, auto F, bool METHOD>
int SingleThunk(lua_State* L) {
    return Protect(L, [L] {
        using K = Callable<C, F, METHOD>;
        int top = lua_gettop(L);
        Box* self = nullptr;
        if (!K::Matches(L, top, &self)) RefuseArguments<C, F, METHOD>(L, top);
        int n = K::Run(L, self);
        HEARTH_LUA_STACK_CHECK(L, top + n);
        return n;
    });
}

// Overloads, tried in declaration order; `CTOR` picks the constructor's error text.
template <bool CTOR, class C, bool METHOD, auto... Fs>
int OverloadThunk(lua_State* L) {
    return Protect(L, [L] {
        int top = lua_gettop(L);
        int n = -1;
        (void)((Callable<C, Fs, METHOD>::Matches(L, top) ? (n = Callable<C, Fs, METHOD>::Run(L), true) : false) || ...);
        if (n < 0)
            throw BindError(std::string(CTOR ? "invalid arguments to ctor method: " : "invalid arguments to method: ") +
                            WhereOf(L));
        HEARTH_LUA_STACK_CHECK(L, top + n);
        return n;
    });
}

// A hand-written lua_CFunction, with host exceptions turned into Lua errors all the same.
template <lua_CFunction F>
int RawThunk(lua_State* L) {
    return Protect(L, [L] { return F(L); });
}

// Variables: getters take (self), setters (self, value); static ones ignore the self.
template <class C, auto G>
int GetterThunk(lua_State* L) {
    return Protect(L, [L] {
        [[maybe_unused]] const int top = lua_gettop(L);
        using D = decltype(G);
        if constexpr (std::is_member_object_pointer_v<D>) {
            C* self = SelfOf<C>(L);
            Push(L, self->*G);
        } else if constexpr (std::is_member_function_pointer_v<D>) {
            C* self = SelfOf<C>(L);
            Push(L, (self->*G)());
        } else if constexpr (std::is_pointer_v<D> && !std::is_function_v<std::remove_pointer_t<D>>) {
            Push(L, *G);  // a static field
        } else if constexpr (std::tuple_size_v<typename FnTraits<D>::Args> == 0) {
            Push(L, G());  // a static function
        } else {
            C* self = SelfOf<C>(L);
            Push(L, G(self));
        }
        HEARTH_LUA_STACK_CHECK(L, top + 1);
        return 1;
    });
}

template <class V>
Bare<V> SetterValue(lua_State* L) {
    if (!Arg<Bare<V>>::Check(L, 2))
        throw BindError(std::string("invalid value for ") + WhereOf(L) + ": " + Arg<Bare<V>>::Label() +
                        " expected, got " + DescribeArg(L, 2));
    return Arg<Bare<V>>::Get(L, 2);
}

template <class C, auto S>
int SetterThunk(lua_State* L) {
    return Protect(L, [L] {
        [[maybe_unused]] const int top = lua_gettop(L);
        using D = decltype(S);
        if constexpr (std::is_member_object_pointer_v<D>) {
            using V = std::remove_reference_t<decltype(std::declval<C&>().*S)>;
            C* self = SelfOf<C>(L);
            self->*S = SetterValue<V>(L);
        } else if constexpr (std::is_member_function_pointer_v<D>) {
            using V = std::tuple_element_t<0, typename FnTraits<D>::Args>;
            C* self = SelfOf<C>(L);
            (self->*S)(SetterValue<V>(L));
        } else if constexpr (std::is_pointer_v<D> && !std::is_function_v<std::remove_pointer_t<D>>) {
            *S = SetterValue<std::remove_pointer_t<D>>(L);
        } else if constexpr (std::tuple_size_v<typename FnTraits<D>::Args> == 1) {
            using V = std::tuple_element_t<0, typename FnTraits<D>::Args>;
            S(SetterValue<V>(L));
        } else {
            using V = std::tuple_element_t<1, typename FnTraits<D>::Args>;
            C* self = SelfOf<C>(L);
            S(self, SetterValue<V>(L));
        }
        HEARTH_LUA_STACK_CHECK(L, top);
        return 0;
    });
}

// Fast accessors: a vector or colour variable of an engine object, also reachable as plain C
// functions that LuaJIT's FFI calls from compiled code (installed by Registry::Install in front
// of the wrapper closures). They take the object's box as a pointer and never raise: any doubt
// (not our box, another class, a destroyed object, a host exception) answers null / 0 and the Lua
// side retries through the wrapper, which reports it exactly as before.
using FastGetFn = const float* (*)(const void* box);
using FastSetFn = int (*)(const void* box, double a, double b, double c, double d);

template <class C>
[[gnu::always_inline]] inline C* FastSelf(const void* box) {
    static const TypeId want = TypeIdOf<C>();
    const Box* b = static_cast<const Box*>(box);
    if (!b || b->magic != BOX_MAGIC || b->kind != BoxKind::Object || !IsA(b->type, want)) return nullptr;
    return static_cast<C*>(engine::Object::Find(b->id));
}

template <class C, auto G>
auto CallInstanceGetter(C* self) {
    using D = decltype(G);
    if constexpr (std::is_member_object_pointer_v<D>)
        return Bare<decltype(self->*G)>(self->*G);
    else if constexpr (std::is_member_function_pointer_v<D>)
        return Bare<decltype((self->*G)())>((self->*G)());
    else
        return Bare<decltype(G(self))>(G(self));
}

template <class C, auto G>
const float* FastGet(const void* box) noexcept {
    using V = decltype(CallInstanceGetter<C, G>(nullptr));
    static float scratch[4];  // main thread only; the caller copies it at once
    try {
        C* self = FastSelf<C>(box);
        if (!self) return nullptr;
        V v = CallInstanceGetter<C, G>(self);
        std::memcpy(scratch, static_cast<const void*>(&v), sizeof(V));
        return scratch;
    } catch (...) {
        return nullptr;
    }
}

template <class C, class V, auto S>
int FastSet(const void* box, double a, double b, double c, double d) noexcept {
    const float in[4] = {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d)};
    V v;
    std::memcpy(static_cast<void*>(&v), in, sizeof(V));
    try {
        C* self = FastSelf<C>(box);
        if (!self) return 0;
        if constexpr (std::is_member_function_pointer_v<decltype(S)>)
            (self->*S)(v);
        else
            S(self, v);
        return 1;
    } catch (...) {
        return 0;
    }
}

template <class C, auto G>
constexpr bool IsStaticAccessor() {
    using D = decltype(G);
    if constexpr (std::is_member_pointer_v<D>)
        return false;
    else if constexpr (std::is_pointer_v<D> && !std::is_function_v<std::remove_pointer_t<D>>)
        return true;
    else
        return std::tuple_size_v<typename FnTraits<D>::Args> == 0;
}

template <class C, auto G>
std::string GetterLabel() {
    using D = decltype(G);
    if constexpr (std::is_member_object_pointer_v<D>)
        return ResultLabel<std::remove_cvref_t<decltype(std::declval<C&>().*G)>>::Get();
    else if constexpr (std::is_pointer_v<D> && !std::is_function_v<std::remove_pointer_t<D>>)
        return ResultLabel<std::remove_cv_t<std::remove_pointer_t<D>>>::Get();
    else
        return ResultLabel<typename FnTraits<D>::Ret>::Get();
}

// Registration records -------------------------------------------------------------------------

enum class MemberKind { Function, Variable, ReadOnly, Constant };
enum class ClassKind {
    Object,         // engine objects, by instance id
    Shared,         // shared host objects (assets, buffers)
    Constructible,  // static classes that Lua may construct ("New"): AppConst, Config, Util
    Library,        // a table of functions, no instances (LuaHelper)
    Value,          // vectors and colours
};

struct MemberRecord {
    std::string name;
    MemberKind kind = MemberKind::Function;
    lua_CFunction function = nullptr;  // Function
    lua_CFunction getter = nullptr;    // Variable, ReadOnly
    lua_CFunction setter = nullptr;    // Variable
    bool isStatic = false;             // variables: no self
    FastGetFn fastGet = nullptr;       // fast accessors of a vector/colour variable (see FastGet)
    FastSetFn fastSet = nullptr;
    TypeId fastType = 0;  // the value type they carry
    double value = 0;     // Constant
    // Documentation, one per overload: labels are made when the reference is written, once
    // every class is declared (a signature may name a class registered later).
    std::vector<std::string (*)()> labels;
    std::vector<std::string> signatures;  // fixed texts (hand-written functions, constants)
};

struct ClassRecord {
    std::string ns;    // namespace table ("Engine", "Tween"), empty for the global namespace
    std::string name;  // the class name as Lua sees it
    TypeId type = 0;
    TypeId base = 0;
    ClassKind kind = ClassKind::Object;
    std::string summary;
    std::vector<MemberRecord> members;
    std::vector<std::pair<std::string, lua_CFunction>> metamethods;
    const char* cdataFields = nullptr;  // value types held as cdata: field names (CDataFields)
    std::size_t valueSize = 0;

    std::string QualifiedName() const { return ns.empty() ? name : ns + "." + name; }
};

template <class T>
class ClassBuilder;
struct NoSelf {};

class Registry {
public:
    // A class whose instances Lua may hold (engine objects, shared objects, value types) or a
    // static class; Base (optional) gives the base chain.
    template <class T, class Base = void>
    ClassBuilder<T> Class(std::string ns, std::string name, ClassKind kind, std::string summary = {});
    // A static library: a table of functions, no instances.
    ClassBuilder<void> Library(std::string ns, std::string name, std::string summary = {});

    const std::vector<ClassRecord>& Classes() const { return mClasses; }
    const ClassRecord* Find(std::string_view qualifiedName) const;

    // Builds every class table into the state (namespace tables, class tables, metatables).
    void Install(lua_State* L) const;

private:
    template <class T>
    friend class ClassBuilder;
    ClassRecord& Add(ClassRecord record);
    std::vector<ClassRecord> mClasses;
};

template <class T>
class ClassBuilder {
public:
    ClassBuilder(Registry& registry, std::size_t index) : mRegistry(&registry), mIndex(index) {}
    using Self = std::conditional_t<std::is_void_v<T>, NoSelf, T>;

    // A static function (no self).
    template <auto F>
    ClassBuilder& Function(const std::string& name) {
        return AddFunction(name, &SingleThunk<Self, F, false>, {&Callable<Self, F, false>::Label});
    }
    // An instance operation: a member function of T (or a base), or a lambda taking T* first.
    template <auto F>
    ClassBuilder& Method(const std::string& name) {
        return AddFunction(name, &SingleThunk<Self, F, true>, {&Callable<Self, F, true>::Label});
    }
    // Static overloads, tried in this order.
    template <auto... Fs>
    ClassBuilder& Overloads(const std::string& name) {
        return AddFunction(name, &OverloadThunk<false, Self, false, Fs...>, {&Callable<Self, Fs, false>::Label...});
    }
    template <auto... Fs>
    ClassBuilder& MethodOverloads(const std::string& name) {
        return AddFunction(name, &OverloadThunk<false, Self, true, Fs...>, {&Callable<Self, Fs, true>::Label...});
    }
    // "New": constructors, each a function returning the new object, tried in this order.
    template <auto... Fs>
    ClassBuilder& Constructors() {
        return AddFunction("New", &OverloadThunk<true, Self, false, Fs...>, {&Callable<Self, Fs, false>::Label...});
    }
    template <lua_CFunction F>
    ClassBuilder& Raw(const std::string& name, std::string signature) {
        AddFunction(name, &RawThunk<F>, {});
        Record().members.back().signatures = {std::move(signature)};
        return *this;
    }
    // A read-write variable: getter and setter (member functions, member or static fields,
    // static functions, or lambdas taking T*).
    template <auto G, auto S>
    ClassBuilder& Variable(const std::string& name) {
        MemberRecord m;
        m.name = name;
        m.kind = MemberKind::Variable;
        m.getter = &GetterThunk<Self, G>;
        m.setter = &SetterThunk<Self, S>;
        m.isStatic = IsStaticAccessor<Self, G>();
        m.labels = {&GetterLabel<Self, G>};
        return AddMember(std::move(m));
    }
    // A vector or colour variable of an engine object that scripts touch every frame: the same
    // as Variable, plus FFI-callable accessors (getter and setter members or lambdas on T*).
    template <auto G, auto S>
    ClassBuilder& FastVariable(const std::string& name) {
        static_assert(std::is_base_of_v<engine::Object, Self>, "fast variables belong to engine objects");
        using V = decltype(CallInstanceGetter<Self, G>(nullptr));
        static_assert(CDataFields<V>::FIELDS != nullptr, "fast variables carry a vector or a colour");
        Variable<G, S>(name);
        MemberRecord& m = Record().members.back();
        m.fastGet = &FastGet<Self, G>;
        m.fastSet = &FastSet<Self, V, S>;
        m.fastType = TypeIdOf<V>();
        return *this;
    }
    // A read-write field: one pointer to a member or static field.
    template <auto P>
    ClassBuilder& Field(const std::string& name) {
        return Variable<P, P>(name);
    }
    template <auto G>
    ClassBuilder& ReadOnly(const std::string& name) {
        MemberRecord m;
        m.name = name;
        m.kind = MemberKind::ReadOnly;
        m.getter = &GetterThunk<Self, G>;
        m.isStatic = IsStaticAccessor<Self, G>();
        m.labels = {&GetterLabel<Self, G>};
        return AddMember(std::move(m));
    }
    ClassBuilder& Constant(const std::string& name, double value) {
        MemberRecord m;
        m.name = name;
        m.kind = MemberKind::Constant;
        m.value = value;
        m.signatures = {"number"};
        return AddMember(std::move(m));
    }
    ClassBuilder& Meta(const std::string& name, lua_CFunction f) {
        Record().metamethods.emplace_back(name, f);
        return *this;
    }

private:
    ClassRecord& Record() { return mRegistry->mClasses[mIndex]; }
    ClassBuilder& AddFunction(const std::string& name, lua_CFunction f, std::vector<std::string (*)()> labels) {
        MemberRecord m;
        m.name = name;
        m.kind = MemberKind::Function;
        m.function = f;
        m.labels = std::move(labels);
        return AddMember(std::move(m));
    }
    ClassBuilder& AddMember(MemberRecord m) {
        Record().members.push_back(std::move(m));
        return *this;
    }
    Registry* mRegistry;
    std::size_t mIndex;
};

template <class T, class Base>
ClassBuilder<T> Registry::Class(std::string ns, std::string name, ClassKind kind, std::string summary) {
    ClassRecord r;
    r.ns = std::move(ns);
    r.name = std::move(name);
    r.type = TypeIdOf<T>();
    r.kind = kind;
    r.summary = std::move(summary);
    void* (*toParent)(void*) = nullptr;
    if constexpr (!std::is_void_v<Base>) {
        static_assert(std::is_base_of_v<Base, T>, "the Lua base chain must follow the C++ one");
        r.base = TypeIdOf<Base>();
        toParent = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
    }
    if constexpr (std::is_base_of_v<engine::Object, T>)
        if (kind != ClassKind::Object) throw std::logic_error("engine objects bind as ClassKind::Object");
    if constexpr (IsValueType<T>::value) {
        r.cdataFields = CDataFields<T>::FIELDS;
        r.valueSize = sizeof(T);
    }
    DeclareType(r.type, typeid(T), r.QualifiedName(), r.base, toParent);
    Add(std::move(r));
    return ClassBuilder<T>(*this, mClasses.size() - 1);
}

// Documentation --------------------------------------------------------------------------------

// The API reference in Markdown, from the records in registration order.
std::string ApiReference(const Registry& registry);

}  // namespace hearth::lua
