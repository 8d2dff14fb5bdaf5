// "sproto.core": the Lua side of the sproto format (docs/lua.md has the table of functions).
//
// Errors: every function checks its arguments and raises plain Lua errors. No C++ object with
// a destructor is alive across a Lua call that may raise (out-of-memory aside), so an error never
// skips one, whichever way the Lua VM unwinds: encode
// writes into a per-state scratch buffer owned by a userdata and runs its body under lua_pcall,
// so the buffer is released whatever the tables' metamethods do; decode builds its results on
// the Lua stack and reads its input through StructReader's bounds checks.
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "sproto/Schema.h"
#include "sproto/SprotoCore.h"
#include "sproto/Wire.h"

namespace hearth::sproto {

namespace {

// Upvalues shared by every function of the library.
constexpr int UP_PROTO_META = 1;
// These indices follow the order in which OpenSprotoCore pushes the values, so both must change
// together.
constexpr int UP_TYPE_META = 2;
constexpr int UP_SCRATCH = 3;
constexpr int UP_ENCODE_BODY = 4;  // encode only

// Also sizes Encoder::path, which needs one step for each open struct.
constexpr int MAX_DEPTH = 100;                   // nested structs, either way
constexpr std::size_t MAX_MESSAGE = 0x7fffffff;  // lengths are 32-bit
constexpr std::size_t SCRATCH_KEEP = 1 << 20;    // a larger scratch buffer is freed after use

// Built by placement new inside a Lua userdata, so its destructor runs from __gc and not from any
// C++ scope.
struct ProtoBox {
    std::shared_ptr<const Schema> schema;  // reset by deleteproto
};

struct TypeBox {
    // Keeps `type` valid: the pointer leads into this schema, which must outlive a deleteproto of
    // the object it came from.
    std::shared_ptr<const Schema> schema;
    const Type* type;  // null: the empty message of a "response nil" protocol
};

// Growable bytes for encode, pack and unpack. malloc'd, freed by the userdata's __gc.
struct Scratch {
    std::uint8_t* data;
    std::size_t cap;
    bool busy;  // an encode is using it (a metamethod it ran may call us again)
};

int ProtoGc(lua_State* L) {
    // Lua owns the memory, so only the destructor runs here; that drops the reference to the
    // schema.
    static_cast<ProtoBox*>(lua_touserdata(L, 1))->~ProtoBox();
    return 0;
}

int TypeGc(lua_State* L) {
    static_cast<TypeBox*>(lua_touserdata(L, 1))->~TypeBox();
    return 0;
}

int ScratchGc(lua_State* L) {
    auto* s = static_cast<Scratch*>(lua_touserdata(L, 1));
    std::free(s->data);
    // Cleared so that a repeated call would free nothing.
    s->data = nullptr;
    s->cap = 0;
    return 0;
}

int ProtoToString(lua_State* L) {
    auto* box = static_cast<ProtoBox*>(lua_touserdata(L, 1));
    if (!box->schema) {
        lua_pushliteral(L, "sproto (deleted)");
    } else {
        lua_pushfstring(L, "sproto: %d types, %d protocols", static_cast<int>(box->schema->Types().size()),
                        static_cast<int>(box->schema->Protocols().size()));
    }
    return 1;
}

int TypeToString(lua_State* L) {
    auto* box = static_cast<TypeBox*>(lua_touserdata(L, 1));
    lua_pushfstring(L, "sproto type: %s", box->type ? box->type->name.c_str() : "(empty message)");
    return 1;
}

// The userdata at `idx` when its metatable is the upvalue `meta`, else null.
template <typename Box>
Box* ToBox(lua_State* L, int idx, int meta) {
    // Works only in functions that carry the library's upvalues. The raw comparison runs no
    // metamethod, and an argument of another kind gives null rather than an error, leaving the
    // message to the caller.
    void* p = lua_touserdata(L, idx);
    if (!p || !lua_getmetatable(L, idx)) return nullptr;
    const bool ok = lua_rawequal(L, -1, lua_upvalueindex(meta));
    lua_pop(L, 1);
    return ok ? static_cast<Box*>(p) : nullptr;
}

// The reference lasts only while the box holds its schema. Callers that hand the schema on read
// the box again to copy the shared pointer.
const Schema& CheckProto(lua_State* L, int idx) {
    auto* box = ToBox<ProtoBox>(L, idx, UP_PROTO_META);
    if (!box) luaL_argerror(L, idx, "sproto object expected");
    if (!box->schema) luaL_error(L, "the sproto object was deleted");
    return *box->schema;
}

// Unlike CheckProto, accepts an object already deleted, so a second deleteproto does nothing.
ProtoBox* CheckProtoBox(lua_State* L, int idx) {
    auto* box = ToBox<ProtoBox>(L, idx, UP_PROTO_META);
    if (!box) luaL_argerror(L, idx, "sproto object expected");
    return box;
}

TypeBox* CheckType(lua_State* L, int idx) {
    auto* box = ToBox<TypeBox>(L, idx, UP_TYPE_META);
    if (!box) luaL_argerror(L, idx, "sproto type expected");
    return box;
}

ProtoBox* PushProto(lua_State* L) {
    // The box is constructed before it gets its metatable, so __gc never meets raw memory. It
    // starts without a schema, and the caller fills it in.
    auto* box = new (lua_newuserdata(L, sizeof(ProtoBox))) ProtoBox();
    lua_pushvalue(L, lua_upvalueindex(UP_PROTO_META));
    lua_setmetatable(L, -2);
    return box;
}

void PushType(lua_State* L, const std::shared_ptr<const Schema>& schema, const Type* type) {
    new (lua_newuserdata(L, sizeof(TypeBox))) TypeBox{schema, type};
    lua_pushvalue(L, lua_upvalueindex(UP_TYPE_META));
    lua_setmetatable(L, -2);
}

void PushScratch(lua_State* L) {
    auto* s = static_cast<Scratch*>(lua_newuserdata(L, sizeof(Scratch)));
    *s = Scratch{nullptr, 0, false};
    // The metatable is kept in the registry under this name; only the first call creates it and
    // has to add __gc.
    if (luaL_newmetatable(L, "sproto.core.scratch")) {
        lua_pushcfunction(L, &ScratchGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
}

// The state's scratch buffer, or a fresh one (left on the stack) while an encode holds it.
Scratch* AcquireScratch(lua_State* L) {
    // Nothing is pushed when the shared buffer is free, so callers must not count on a fixed stack
    // height afterwards. A fresh one is kept from the collector only by its stack slot.
    auto* s = static_cast<Scratch*>(lua_touserdata(L, lua_upvalueindex(UP_SCRATCH)));
    if (!s->busy) return s;
    PushScratch(L);
    return static_cast<Scratch*>(lua_touserdata(L, -1));
}

// False when memory runs out or `need` exceeds the format's lengths.
bool Ensure(Scratch* s, std::size_t need) {
    // Growing keeps the bytes written so far but may move them, so pointers into the old block are
    // dead after a successful call. On failure the old block stays as it was.
    if (need <= s->cap) return true;
    if (need > MAX_MESSAGE + 16) return false;
    // Doubling keeps repeated small growth cheap: a request for 1000 bytes on an empty buffer goes
    // 256, 512, 1024.
    std::size_t cap = s->cap < 256 ? 256 : s->cap;
    while (cap < need) cap *= 2;
    void* p = std::realloc(s->data, cap);
    if (!p) return false;
    s->data = static_cast<std::uint8_t*>(p);
    s->cap = cap;
    return true;
}

// Call only after the result has been copied into a Lua string, as it may free the bytes.
void TrimScratch(Scratch* s) {
    if (s->cap <= SCRATCH_KEEP) return;
    std::free(s->data);
    s->data = nullptr;
    s->cap = 0;
}

// ---- encode ----------------------------------------------------------------------------------

struct PathStep {
    // Points at the schema's own name string, which the type object on the stack keeps alive
    // during the encode.
    const char* field;
    long index;  // 1-based array position or map entry; 0 for none
};

// Holds only plain data, since a Lua error may leave the encode without running destructors.
// Positions are offsets from the start of the buffer, which stay right when it moves.
struct Encoder {
    lua_State* L;
    Scratch* buf;
    const Type* root;
    std::size_t pos;
    // Structs now open, and so the number of valid steps in `path`.
    int depth;
    PathStep path[MAX_DEPTH + 1];
};

// Raises an error that spells out the way to the bad value, such as "sproto encode:
// Person.phone[2].number: integer expected, got table". `value`, when not 0, must be an absolute
// stack index, because the string buffer may push pieces of its own.
[[noreturn]] void EncodeError(Encoder& e, const char* what, int value = 0) {
    lua_State* L = e.L;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    luaL_addstring(&b, "sproto encode: ");
    luaL_addstring(&b, e.root->name.c_str());
    for (int i = 0; i < e.depth; ++i) {
        luaL_addchar(&b, '.');
        luaL_addstring(&b, e.path[i].field);
        if (e.path[i].index > 0) {
            char index[32];
            std::snprintf(index, sizeof index, "[%ld]", e.path[i].index);
            luaL_addstring(&b, index);
        }
    }
    luaL_addstring(&b, ": ");
    luaL_addstring(&b, what);
    if (value) {
        luaL_addstring(&b, ", got ");
        luaL_addstring(&b, luaL_typename(L, value));
    }
    luaL_pushresult(&b);
    lua_error(L);
    __builtin_unreachable();
}

std::uint8_t* Reserve(Encoder& e, std::size_t n) {
    // `pos` never passes `cap`, so the subtraction cannot wrap. The position is left for the
    // caller to advance, and the returned pointer is good only until the next Reserve.
    if (e.buf->cap - e.pos < n && !Ensure(e.buf, e.pos + n))
        EncodeError(e, "the message is too large for memory or the format");
    return e.buf->data + e.pos;
}

std::int64_t IntegerValue(Encoder& e, const Field& f, int idx) {
    // Numeric strings pass too, by Lua's usual conversion: "12" encodes as 12.
    if (!lua_isnumber(e.L, idx)) EncodeError(e, "integer expected", idx);
    double d = lua_tonumber(e.L, idx);
    // With a factor of 100, 1.25 is sent as 125 and PushInteger divides it back. Rounding also
    // absorbs the binary error of the product, so scaled values never reach the fraction error
    // below.
    if (f.decimal) d = std::round(d * static_cast<double>(f.decimal));
    // -2^63 <= d < 2^63, and whole (NaN fails both).
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) EncodeError(e, "integer out of the 64-bit range");
    if (d != std::floor(d)) EncodeError(e, "integer expected, got a number with a fraction");
    return static_cast<std::int64_t>(d);
}

double NumberValue(Encoder& e, int idx) {
    if (!lua_isnumber(e.L, idx)) EncodeError(e, "number expected", idx);
    return lua_tonumber(e.L, idx);
}

bool BooleanValue(Encoder& e, int idx) {
    if (!lua_isboolean(e.L, idx)) EncodeError(e, "boolean expected", idx);
    return lua_toboolean(e.L, idx) != 0;
}

// Strings, or numbers in their text form; `idx` is a slot of ours, so converting it in place
// never touches the caller's table.
const char* StringValue(Encoder& e, int idx, std::size_t* size) {
    // The returned pointer belongs to the Lua string, so the slot must stay on the stack until the
    // bytes are copied.
    if (!lua_isstring(e.L, idx)) EncodeError(e, "string expected", idx);
    const char* s = lua_tolstring(e.L, idx, size);
    if (*size > MAX_MESSAGE) EncodeError(e, "string too long");
    return s;
}

void PutU32(Encoder& e, std::uint32_t v) {
    WriteU32(Reserve(e, 4), v);
    e.pos += 4;
}

void PutBytes(Encoder& e, const void* bytes, std::size_t n) {
    // `bytes` must not point into the scratch buffer, which Reserve may move before the copy.
    std::memcpy(Reserve(e, n), bytes, n);
    e.pos += n;
}

void PutDouble(Encoder& e, double d) {
    // Going through the bit pattern gives little-endian output whatever the host's byte order.
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    WriteU64(Reserve(e, 8), bits);
    e.pos += 8;
}

// Reserves a length slot; Close() writes the length of what followed it.
std::size_t OpenLength(Encoder& e) {
    // The slot is returned as an offset, because what is encoded before CloseLength may move the
    // buffer.
    Reserve(e, 4);
    e.pos += 4;
    return e.pos - 4;
}

// The length leaves out its own four bytes: with the slot at 10 and the position at 22, it is 8.
void CloseLength(Encoder& e, std::size_t at) { WriteU32(e.buf->data + at, static_cast<std::uint32_t>(e.pos - at - 4)); }

void EncodeStruct(Encoder& e, const Type* t, int tbl, int pairKey = 0, int pairValue = 0);

// Writes the contents of an array item whose length slot the caller has opened and will close.
void EncodeArray(Encoder& e, const Field& f, int tbl) {
    lua_State* L = e.L;
    if (!lua_istable(L, tbl)) EncodeError(e, "table expected for an array", tbl);
    // This is the enclosing struct's step. Elements that are structs use deeper steps, so the
    // array index stays in place for error messages.
    PathStep& step = e.path[e.depth - 1];
    const std::size_t start = e.pos;
    if (f.kind == FieldKind::Struct && f.key) {
        // A map: every value of the table is one element.
        long n = 0;
        lua_pushnil(L);
        // Lua leaves the order of this walk open, so equal maps may encode to different bytes. The
        // index counts visited entries and is not the table's key.
        while (lua_next(L, tbl)) {
            step.index = ++n;
            const int top = lua_gettop(L);
            const std::size_t at = OpenLength(e);
            if (f.pairMap) {
                // EncodeStruct pushes copies of the key and value. That matters for a numeric key
                // sent as a string: converting the original in place would confuse lua_next.
                EncodeStruct(e, f.type, 0, top - 1, top);
            } else {
                if (!lua_istable(L, top)) EncodeError(e, "table expected for a map entry", top);
                // Only checks that the key is there, so the error comes now and not in the
                // decoder; the value itself is written by EncodeStruct with the other fields.
                lua_getfield(L, top, f.key->name.c_str());
                if (lua_isnil(L, -1)) EncodeError(e, "a map entry needs its key field");
                lua_pop(L, 1);
                EncodeStruct(e, f.type, top);
            }
            CloseLength(e, at);
            // Drops the value and leaves the key, which lua_next needs to find the next entry.
            lua_settop(L, top - 1);
        }
        step.index = 0;
        return;
    }
    if (f.kind == FieldKind::Integer || f.kind == FieldKind::Double) {
        Reserve(e, 1);
        e.pos += 1;  // the element size, written once the elements are known
    }
    bool wide = false;
    long n = 0;
    for (;; ++n) {
        // The array ends at the first nil, so {1, nil, 3} sends one element. Elements are read
        // raw, unlike struct fields, which go through __index.
        lua_rawgeti(L, tbl, static_cast<int>(n + 1));
        const int v = lua_gettop(L);
        if (lua_isnil(L, v)) {
            lua_pop(L, 1);
            break;
        }
        step.index = n + 1;
        switch (f.kind) {
        case FieldKind::Integer: {
            const std::int64_t x = IntegerValue(e, f, v);
            // The width is known only after the last element, so each integer first takes 8 bytes;
            // one value outside 32 bits keeps the whole array at that width.
            wide = wide || x < INT32_MIN || x > INT32_MAX;
            WriteU64(Reserve(e, 8), static_cast<std::uint64_t>(x));
            e.pos += 8;
            break;
        }
        case FieldKind::Double: PutDouble(e, NumberValue(e, v)); break;
        case FieldKind::Boolean: {
            const std::uint8_t b = BooleanValue(e, v) ? 1 : 0;
            PutBytes(e, &b, 1);
            break;
        }
        case FieldKind::String: {
            std::size_t size = 0;
            const char* s = StringValue(e, v, &size);
            PutU32(e, static_cast<std::uint32_t>(size));
            PutBytes(e, s, size);
            break;
        }
        case FieldKind::Struct: {
            if (!lua_istable(L, v)) EncodeError(e, "table expected", v);
            const std::size_t at = OpenLength(e);
            EncodeStruct(e, f.type, v);
            CloseLength(e, at);
            break;
        }
        }
        lua_pop(L, 1);
    }
    step.index = 0;
    if (n == 0) {
        // Also takes back the element-size byte. PushArray reads an item of length 0 as an empty
        // table.
        e.pos = start;  // an empty array is an empty item
        return;
    }
    // Taken only now, because each element may have moved the buffer.
    std::uint8_t* p = e.buf->data + start;
    if (f.kind == FieldKind::Integer) {
        // Working forwards is sound because slot i moves from i * 8 down to i * 4, never onto one
        // not yet read. Three small integers shrink from 1 + 24 bytes to 1 + 12.
        if (!wide) {
            // Every value fits 32 bits: keep the low half of each (little-endian) 8-byte slot.
            for (long i = 0; i < n; ++i) std::memmove(p + 1 + i * 4, p + 1 + i * 8, 4);
            e.pos = start + 1 + static_cast<std::size_t>(n) * 4;
        }
        p[0] = wide ? 8 : 4;
    } else if (f.kind == FieldKind::Double) {
        p[0] = 8;
    }
}

// Encodes the value at the top of the stack; returns the field entry: an inline value's, or 0
// with the item appended to the data part.
std::uint16_t EncodeField(Encoder& e, const Field& f) {
    // The absolute index stays right while nested calls push more values above it.
    const int v = lua_gettop(e.L);
    if (f.array) {
        const std::size_t at = OpenLength(e);
        EncodeArray(e, f, v);
        CloseLength(e, at);
        return 0;
    }
    switch (f.kind) {
    case FieldKind::Integer: {
        const std::int64_t x = IntegerValue(e, f, v);
        // 5 gives the entry 12, which the reader turns back into 12 / 2 - 1 = 5.
        if (x >= 0 && x <= MAX_INLINE) return static_cast<std::uint16_t>((x + 1) * 2);
        if (x >= INT32_MIN && x <= INT32_MAX) {
            // One reservation covers both length and value, so `p` stays valid for the two writes.
            std::uint8_t* p = Reserve(e, 8);
            WriteU32(p, 4);
            WriteU32(p + 4, static_cast<std::uint32_t>(x));
            e.pos += 8;
        } else {
            std::uint8_t* p = Reserve(e, 12);
            WriteU32(p, 8);
            WriteU64(p + 4, static_cast<std::uint64_t>(x));
            e.pos += 12;
        }
        return 0;
    }
    // The inline forms of 1 and 0, by the same (v + 1) * 2 rule as integers.
    case FieldKind::Boolean: return BooleanValue(e, v) ? 4 : 2;
    case FieldKind::Double:
        PutU32(e, 8);
        PutDouble(e, NumberValue(e, v));
        return 0;
    case FieldKind::String: {
        std::size_t size = 0;
        const char* s = StringValue(e, v, &size);
        PutU32(e, static_cast<std::uint32_t>(size));
        PutBytes(e, s, size);
        return 0;
    }
    case FieldKind::Struct: {
        if (!lua_istable(e.L, v)) EncodeError(e, "table expected", v);
        const std::size_t at = OpenLength(e);
        EncodeStruct(e, f.type, v);
        CloseLength(e, at);
        return 0;
    }
    }
    return 0;
}

// One struct from the table at `tbl`, or, for a pair map's element, from the key and value at
// `pairKey` and `pairValue` (the type's first and second fields).
void EncodeStruct(Encoder& e, const Type* t, int tbl, int pairKey, int pairValue) {
    lua_State* L = e.L;
    // Checked before the depth grows, which keeps the write to `path` below in bounds and stops a
    // table that contains itself.
    if (e.depth >= MAX_DEPTH) EncodeError(e, "nested too deeply (a table that contains itself?)");
    // Each level leaves values on the stack while it descends, and Lua guarantees a C function
    // only 20 free slots.
    luaL_checkstack(L, 8, "sproto encode");
    const std::size_t base = e.pos;
    // The data part is written while the number of entries is still unknown, so room is left for
    // the most this type can need. `maxEntries` has to count skip entries as well, or the entries
    // would run into the data.
    const std::size_t fieldPart = 2 + 2 * static_cast<std::size_t>(t->maxEntries);
    Reserve(e, fieldPart);
    e.pos = base + fieldPart;
    int entries = 0;
    int last = -1;
    ++e.depth;
    for (std::size_t k = 0; k < t->fields.size(); ++k) {
        const Field& f = t->fields[k];
        // A pair type's first field takes the map key and its second the value; there is no table
        // to read from.
        if (pairKey)
            lua_pushvalue(L, k == 0 ? pairKey : pairValue);
        else
            lua_getfield(L, tbl, f.name.c_str());
        // An absent field writes nothing. The skip entry before the next present field covers its
        // tag, and trailing absent fields need no entry at all.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        // Set before the value is encoded, so an error inside names this field; it also clears the
        // index left by an earlier array.
        e.path[e.depth - 1] = PathStep{f.name.c_str(), 0};
        const std::uint16_t entry = EncodeField(e, f);
        lua_pop(L, 1);
        // Fetched after EncodeField, which may have moved the buffer.
        std::uint8_t* p = e.buf->data + base + 2;
        // Same gap rule as StructBuilder::Entry: if the first field present has tag 2, the gap is
        // 2 and a skip entry of 3 comes first. The fields must be sorted by tag.
        for (int gap = f.tag - last - 1; gap > 0;) {
            const int skip = gap < MAX_SKIP ? gap : MAX_SKIP;
            WriteU16(p + 2 * entries++, static_cast<std::uint32_t>(skip * 2 - 1));
            gap -= skip;
        }
        WriteU16(p + 2 * entries++, entry);
        last = f.tag;
    }
    --e.depth;
    const std::size_t dataSize = e.pos - base - fieldPart;
    std::uint8_t* p = e.buf->data + base;
    WriteU16(p, static_cast<std::uint32_t>(entries));
    // Closes the space left by unused entries; the regions can overlap, hence memmove. With room
    // for 5 entries and 2 used, the data moves from offset 12 to offset 6.
    if (entries < t->maxEntries) std::memmove(p + 2 + 2 * entries, p + fieldPart, dataSize);
    // The caller closes its length slot after this, so it measures the struct as closed up.
    e.pos = base + 2 + 2 * static_cast<std::size_t>(entries) + dataSize;
}

// The protected body of encode: (type box, table, scratch) -> message.
int EncodeBody(lua_State* L) {
    auto* box = static_cast<TypeBox*>(lua_touserdata(L, 1));
    auto* scratch = static_cast<Scratch*>(lua_touserdata(L, 3));
    // The path is left unset on purpose: steps at or beyond `depth` are not read, and each is
    // filled before its field is encoded.
    Encoder e;
    e.L = L;
    e.buf = scratch;
    e.root = box->type;
    e.pos = 0;
    e.depth = 0;
    EncodeStruct(e, box->type, 2);
    // Lua copies the bytes here, so the caller may reuse or free the scratch buffer at once.
    lua_pushlstring(L, reinterpret_cast<const char*>(scratch->data), e.pos);
    return 1;
}

// encode(type, table) -> message
int Encode(lua_State* L) {
    TypeBox* box = CheckType(L, 1);
    // An empty message is the empty string, and the second argument is not looked at.
    if (!box->type) {
        lua_pushliteral(L, "");
        return 1;
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    // Fixes the stack height, so a fresh scratch buffer lands in slot 3 and stays there, alive,
    // through the protected call.
    lua_settop(L, 2);
    Scratch* scratch = AcquireScratch(L);
    // From here on, a metamethod that calls encode, pack or unpack gets a buffer of its own and
    // cannot overwrite this message.
    scratch->busy = true;
    lua_pushvalue(L, lua_upvalueindex(UP_ENCODE_BODY));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_pushlightuserdata(L, scratch);
    const int status = lua_pcall(L, 3, 1, 0);
    // Reached on success and on error alike, which is the reason for the protected call; otherwise
    // one bad table would leave the shared buffer marked busy for good.
    scratch->busy = false;
    TrimScratch(scratch);
    // The error value is already on top of the stack and is raised again unchanged.
    if (status != 0) return lua_error(L);
    return 1;
}

// ---- decode ----------------------------------------------------------------------------------

struct Decoder {
    lua_State* L;
    // Structs now open. An error need not restore it, because the decoder ends with the call.
    int depth;
};

[[noreturn]] void DecodeError(Decoder& d, const Type* t, const char* what) {
    luaL_error(d.L, "sproto decode: %s: %s", t->name.c_str(), what);
    __builtin_unreachable();
}

std::size_t DecodeStruct(Decoder& d, const Type* t, const std::uint8_t* p, std::size_t n, int tbl);

void PushInteger(lua_State* L, const Field& f, std::int64_t v) {
    // Undoes the scaling in IntegerValue: with a factor of 100, 125 on the wire becomes 1.25.
    if (f.decimal)
        lua_pushnumber(L, static_cast<double>(v) / static_cast<double>(f.decimal));
    else
        lua_pushnumber(L, static_cast<double>(v));
}

double DoubleAt(const std::uint8_t* p) {
    const std::uint64_t bits = ReadU64(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

void PushStruct(Decoder& d, const Type* t, const std::uint8_t* p, std::size_t n) {
    lua_createtable(d.L, 0, static_cast<int>(t->fields.size()));
    // The returned length is dropped, so bytes after a nested struct but inside its item are
    // ignored.
    DecodeStruct(d, t, p, n, lua_gettop(d.L));
}

void PushValue(Decoder& d, const Type* t, const Field& f, const WireField& w);

// Calls each(bytes, size) for the length-prefixed items of an array.
template <typename Each>
void ForEachItem(Decoder& d, const Type* t, const WireField& w, Each&& each) {
    // `each` must leave the stack as it found it, since an array may have far more items than
    // there are free slots. The position never passes the size, so the subtractions below cannot
    // wrap.
    std::size_t pos = 0;
    while (pos < w.size) {
        if (w.size - pos < 4) DecodeError(d, t, "truncated array item");
        const std::uint32_t len = ReadU32(w.data + pos);
        pos += 4;
        if (w.size - pos < len) DecodeError(d, t, "truncated array item");
        each(w.data + pos, static_cast<std::size_t>(len));
        pos += len;
    }
}

void PushArray(Decoder& d, const Type* t, const Field& f, const WireField& w) {
    lua_State* L = d.L;
    if (w.inlined) DecodeError(d, t, "an array given as an inline value");
    int n = 0;
    switch (f.kind) {
    case FieldKind::Integer:
    case FieldKind::Double: {
        // Has to come before the element-size byte is read, since an empty array carries none.
        if (w.size == 0) {
            lua_newtable(L);
            return;
        }
        const unsigned width = w.data[0];
        if (f.kind == FieldKind::Double ? width != 8 : (width != 4 && width != 8))
            DecodeError(d, t, "bad element size in a number array");
        // 13 bytes of width 4 hold (13 - 1) / 4 = 3 elements. A size byte on its own is accepted
        // as an empty array.
        if ((w.size - 1) % width != 0) DecodeError(d, t, "truncated number array");
        const std::size_t count = (w.size - 1) / width;
        // The count comes from bytes really present in the message, so a forged length cannot ask
        // for a huge table.
        lua_createtable(L, static_cast<int>(count), 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* at = w.data + 1 + i * width;
            if (f.kind == FieldKind::Double)
                lua_pushnumber(L, DoubleAt(at));
            else
                PushInteger(
                    L, f, width == 4 ? static_cast<std::int32_t>(ReadU32(at)) : static_cast<std::int64_t>(ReadU64(at)));
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return;
    }
    case FieldKind::Boolean:
        lua_createtable(L, static_cast<int>(w.size), 0);
        for (std::uint32_t i = 0; i < w.size; ++i) {
            // One byte per element, and any non-zero byte counts as true.
            lua_pushboolean(L, w.data[i] != 0);
            lua_rawseti(L, -2, static_cast<int>(i + 1));
        }
        return;
    case FieldKind::String:
        lua_newtable(L);
        ForEachItem(d, t, w, [&](const std::uint8_t* p, std::size_t len) {
            lua_pushlstring(L, reinterpret_cast<const char*>(p), len);
            lua_rawseti(L, -2, ++n);
        });
        return;
    case FieldKind::Struct: break;
    }
    lua_newtable(L);
    // An absolute index, because the callbacks below push keys and elements above the table.
    const int result = lua_gettop(L);
    const Type* element = f.type;
    if (f.pairMap) {
        const Field& key = element->fields[0];
        const Field& value = element->fields[1];
        ForEachItem(d, t, w, [&](const std::uint8_t* p, std::size_t len) {
            // The entry is read field by field, straight onto the stack, so a map entry needs no
            // table of its own.
            StructReader r(p, len);
            WireField item;
            // True while a key waits on the stack for its value; the stack stays level only if
            // this is kept exact.
            bool haveKey = false;
            while (r.Next(item)) {
                if (item.tag == key.tag) {
                    PushValue(d, element, key, item);
                    haveKey = true;
                } else if (item.tag == value.tag) {
                    if (!haveKey) DecodeError(d, element, "a map entry without its key");
                    PushValue(d, element, value, item);
                    // Takes both key and value off the stack. A later entry with the same key
                    // replaces the earlier one.
                    lua_rawset(L, result);
                    haveKey = false;
                }
            }
            if (r.Failed()) DecodeError(d, element, "truncated or malformed");
            if (haveKey) lua_pop(L, 1);  // a key without a value sets nothing
        });
        return;
    }
    ForEachItem(d, t, w, [&](const std::uint8_t* p, std::size_t len) {
        PushStruct(d, element, p, len);
        if (f.key) {
            // The key is read back from the decoded element, which keeps it as an ordinary field
            // too.
            lua_pushlstring(L, f.key->name.data(), f.key->name.size());
            lua_rawget(L, -2);
            if (lua_isnil(L, -1)) DecodeError(d, element, "a map entry without its key");
            // lua_rawset wants the key below the value, and here the element was pushed first.
            lua_insert(L, -2);
            lua_rawset(L, result);
        } else {
            lua_rawseti(L, result, ++n);
        }
    });
}

void PushValue(Decoder& d, const Type* t, const Field& f, const WireField& w) {
    lua_State* L = d.L;
    // Each path that returns leaves exactly one new value on the stack, which the callers store or
    // use as a key.
    if (f.array) return PushArray(d, t, f, w);
    switch (f.kind) {
    case FieldKind::Integer:
        // Inline values are never negative; the 4-byte form is sign-extended through int32_t, so
        // 0xffffffff reads as -1.
        if (w.inlined)
            PushInteger(L, f, w.value);
        else if (w.size == 4)
            PushInteger(L, f, static_cast<std::int32_t>(ReadU32(w.data)));
        else if (w.size == 8)
            PushInteger(L, f, static_cast<std::int64_t>(ReadU64(w.data)));
        else
            DecodeError(d, t, "an integer of neither 4 nor 8 bytes");
        return;
    case FieldKind::Boolean:
        // Both boolean values fit an entry, so the data-part form is refused rather than
        // interpreted.
        if (!w.inlined) DecodeError(d, t, "a boolean outside its field entry");
        lua_pushboolean(L, w.value != 0);
        return;
    case FieldKind::Double:
        if (w.inlined || w.size != 8) DecodeError(d, t, "a double that is not 8 bytes");
        lua_pushnumber(L, DoubleAt(w.data));
        return;
    case FieldKind::String:
        if (w.inlined) DecodeError(d, t, "a string given as an inline value");
        lua_pushlstring(L, reinterpret_cast<const char*>(w.data), w.size);
        return;
    case FieldKind::Struct:
        if (w.inlined) DecodeError(d, t, "a struct given as an inline value");
        PushStruct(d, f.type, w.data, w.size);
        return;
    }
}

// Sets the known fields of the struct in p[0, n) on the table at `tbl`; returns its length.
std::size_t DecodeStruct(Decoder& d, const Type* t, const std::uint8_t* p, std::size_t n, int tbl) {
    lua_State* L = d.L;
    if (d.depth >= MAX_DEPTH) DecodeError(d, t, "nested too deeply");
    luaL_checkstack(L, 8, "sproto decode");
    ++d.depth;
    // Has no destructor work to do, so an error raised further down may jump over it.
    StructReader r(p, n);
    WireField w;
    // Moves only forward. With schema tags 0, 2, 5 and wire tags 1, 2, tag 1 moves it to the field
    // with tag 2, finds no match and is dropped; tag 2 then matches that same field.
    std::size_t k = 0;
    const std::size_t count = t->fields.size();
    // Wire tags ascend, as the schema's do: one pass pairs them; other tags are skipped.
    while (r.Next(w)) {
        while (k < count && t->fields[k].tag < w.tag) ++k;
        if (k == count || t->fields[k].tag != w.tag) continue;
        const Field& f = t->fields[k];
        lua_pushlstring(L, f.name.data(), f.name.size());
        PushValue(d, t, f, w);
        // A raw set, so a __newindex on the caller's result table does not run.
        lua_rawset(L, tbl);
    }
    // Found out only after the loop, so a result table passed in may already hold the fields read
    // before the damage.
    if (r.Failed()) DecodeError(d, t, "truncated or malformed");
    --d.depth;
    return r.Consumed();
}

// decode(type, message [, result]) -> table, bytes used
int Decode(lua_State* L) {
    TypeBox* box = CheckType(L, 1);
    if (!box->type) return 0;
    // Numbers are refused here, since lua_tolstring would turn one into text. The string stays in
    // slot 2, which keeps `p` valid during the decode.
    if (lua_type(L, 2) != LUA_TSTRING) return luaL_argerror(L, 2, "the message must be a string");
    std::size_t n = 0;
    const auto* p = reinterpret_cast<const std::uint8_t*>(lua_tolstring(L, 2, &n));
    int tbl = 3;
    // Without a table to fill, slot 3 is cut off and gets a new one. A table passed in is reused
    // as it is: fields missing from the message keep their old values.
    if (!lua_istable(L, 3)) {
        lua_settop(L, 2);
        lua_createtable(L, 0, static_cast<int>(box->type->fields.size()));
    } else {
        lua_settop(L, 3);
    }
    Decoder d{L, 0};
    const std::size_t used = DecodeStruct(d, box->type, p, n, tbl);
    lua_pushnumber(L, static_cast<double>(used));
    // The table in slot 3 and the byte count above it; the count lets a caller find data that
    // follows the struct.
    return 2;
}

// ---- the rest --------------------------------------------------------------------------------

// newproto(binary) -> sproto | nil, reason
int NewProto(lua_State* L) {
    std::size_t n = 0;
    const char* bin = luaL_checklstring(L, 1, &n);
    // The userdata comes first, so its allocation cannot fail while a C++ string is alive.
    ProtoBox* box = PushProto(L);
    // Carries the reason out of the inner scope, where the string is destroyed before the Lua
    // calls that follow. Longer reasons are cut to 255 characters.
    char reason[256] = "";
    {
        std::string why;
        box->schema = Schema::Load(std::string_view(bin, n), &why);
        std::snprintf(reason, sizeof reason, "%s", why.c_str());
    }
    if (box->schema) return 1;
    // The box without a schema is left to the collector.
    lua_pushnil(L);
    lua_pushfstring(L, "sproto: not a schema binary: %s", reason);
    return 2;
}

// deleteproto(sproto): releases the schema (type objects still held keep it alive)
int DeleteProto(lua_State* L) {
    CheckProtoBox(L, 1)->schema.reset();
    return 0;
}

// dumpproto(sproto): the schema's listing through print
int DumpProto(lua_State* L) {
    const Schema& schema = CheckProto(L, 1);
    {
        const std::string text = schema.Dump();
        lua_pushlstring(L, text.data(), text.size());
    }
    // Looked up at call time, so a host or script that replaces print receives the listing.
    lua_getglobal(L, "print");
    if (lua_isfunction(L, -1)) {
        lua_insert(L, -2);
        lua_call(L, 1, 0);
    } else {
        // The text is at -2 because whatever the global held lies above it.
        std::fputs(lua_tostring(L, -2), stdout);
    }
    return 0;
}

// querytype(sproto, name) -> type | nothing
int QueryType(lua_State* L) {
    CheckProto(L, 1);
    std::size_t n = 0;
    const char* name = luaL_checklstring(L, 2, &n);
    // The check above has proved the cast and the schema; the box itself is needed to share
    // ownership with the new type object.
    auto* box = static_cast<ProtoBox*>(lua_touserdata(L, 1));
    const Type* type = box->schema->FindType(std::string_view(name, n));
    if (!type) return 0;
    PushType(L, box->schema, type);
    return 1;
}

// protocol(sproto, name | tag) -> tag | name, request type | nil, response type | nil
int ProtocolFn(lua_State* L) {
    CheckProto(L, 1);
    auto* box = static_cast<ProtoBox*>(lua_touserdata(L, 1));
    const Protocol* p = nullptr;
    // Tests the actual type, so the string "12" is looked up as a name and not as a tag.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        const double tag = lua_tonumber(L, 2);
        // The range is checked before the cast, whose result would otherwise be undefined. NaN,
        // fractions and negative numbers find nothing and return no values.
        if (tag == std::floor(tag) && tag >= 0 && tag <= 0x7fffffff)
            p = box->schema->FindProtocol(static_cast<std::int64_t>(tag));
        if (!p) return 0;
        lua_pushlstring(L, p->name.data(), p->name.size());
    } else {
        std::size_t n = 0;
        const char* name = luaL_checklstring(L, 2, &n);
        p = box->schema->FindProtocol(std::string_view(name, n));
        if (!p) return 0;
        lua_pushnumber(L, p->tag);
    }
    if (p->request)
        PushType(L, box->schema, p->request);
    else
        lua_pushnil(L);
    // Tells three cases apart: a response type, an empty answer (a type object that encodes to an
    // empty string), and no response at all (nil).
    if (p->response || p->confirm)
        PushType(L, box->schema, p->response);  // null type: the empty answer
    else
        lua_pushnil(L);
    return 3;
}

int CheckSlot(lua_State* L, int idx) {
    const double slot = luaL_checknumber(L, idx);
    // Still a double here, so NaN and huge values are refused before the cast to int. The range
    // test is written to be negated, which makes NaN fail it.
    if (!(slot >= 0 && slot < SavedSchemas::SLOTS) || slot != std::floor(slot))
        luaL_error(L, "sproto: slot %f is not an integer from 0 to %d", slot, SavedSchemas::SLOTS - 1);
    return static_cast<int>(slot);
}

// saveproto(sproto, slot): the host keeps the schema for the whole process
int SaveProto(lua_State* L) {
    // Also refuses a deleted object, so no empty schema is stored from here.
    CheckProto(L, 1);
    const int slot = CheckSlot(L, 2);
    SavedSchemas::Save(slot, static_cast<ProtoBox*>(lua_touserdata(L, 1))->schema);
    return 0;
}

// loadproto(slot) -> sproto
int LoadProto(lua_State* L) {
    const int slot = CheckSlot(L, 1);
    // Pushed before the lookup, so the schema goes straight into memory that Lua will collect,
    // even when the empty slot raises an error.
    ProtoBox* box = PushProto(L);
    box->schema = SavedSchemas::Load(slot);
    if (!box->schema) return luaL_error(L, "sproto: no schema saved in slot %d", slot);
    return 1;
}

// default(type) -> table of every field's default value
int Default(lua_State* L) {
    TypeBox* box = CheckType(L, 1);
    if (!box->type) return 0;
    lua_createtable(L, 0, static_cast<int>(box->type->fields.size()));
    for (const Field& f : box->type->fields) {
        lua_pushlstring(L, f.name.data(), f.name.size());
        // Covers maps as well, which also start as an empty table.
        if (f.array) {
            lua_newtable(L);
        } else {
            switch (f.kind) {
            case FieldKind::Integer:
            case FieldKind::Double: lua_pushnumber(L, 0); break;
            case FieldKind::Boolean: lua_pushboolean(L, 0); break;
            case FieldKind::String: lua_pushliteral(L, ""); break;
            case FieldKind::Struct:
                // A nested struct is given as a stub naming its type, not as its own defaults, so
                // a type that contains itself does not recurse.
                lua_createtable(L, 0, 1);
                lua_pushlstring(L, f.type->name.data(), f.type->name.size());
                lua_setfield(L, -2, "__type");
                break;
            }
        }
        lua_rawset(L, -3);
    }
    return 1;
}

// pack(message) -> packed
int PackFn(lua_State* L) {
    std::size_t n = 0;
    const char* in = luaL_checklstring(L, 1, &n);
    Scratch* s = AcquireScratch(L);
    // Pack does no bounds checks of its own, so room for the worst case must exist first.
    if (!Ensure(s, PackBound(n))) return luaL_error(L, "sproto pack: the message is too large");
    const std::size_t out = Pack(reinterpret_cast<const std::uint8_t*>(in), n, s->data);
    lua_pushlstring(L, reinterpret_cast<const char*>(s->data), out);
    // Comes after the copy into Lua. Should that copy raise, the buffer still belongs to its
    // userdata and is not lost.
    TrimScratch(s);
    return 1;
}

// unpack(packed) -> message
int UnpackFn(lua_State* L) {
    std::size_t n = 0;
    const auto* in = reinterpret_cast<const std::uint8_t*>(luaL_checklstring(L, 1, &n));
    Scratch* s = AcquireScratch(L);
    // Tries the room already there, which may be none. If the message is larger, the returned size
    // says how much to grow, and the second run on the same input must succeed.
    long long out = Unpack(in, n, s->data, s->cap);
    if (out < 0) return luaL_error(L, "sproto unpack: malformed packed message");
    if (static_cast<std::size_t>(out) > s->cap) {
        if (!Ensure(s, static_cast<std::size_t>(out))) return luaL_error(L, "sproto unpack: the message is too large");
        Unpack(in, n, s->data, s->cap);
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(s->data), static_cast<std::size_t>(out));
    TrimScratch(s);
    return 1;
}

void NewMeta(lua_State* L, const char* name, lua_CFunction gc, lua_CFunction tostring) {
    // Leaves the metatable on the stack for use as an upvalue. __gc is in place before any object
    // gets the metatable, as newer Lua versions require for it to take effect.
    luaL_newmetatable(L, name);
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, tostring);
    lua_setfield(L, -2, "__tostring");
    lua_pushliteral(L, "sproto");
    // With this field set, getmetatable in a script returns the string and setmetatable refuses,
    // so scripts cannot reach __gc.
    lua_setfield(L, -2, "__metatable");
}

}  // namespace

int OpenSprotoCore(lua_State* L) {
    static const luaL_Reg FUNCTIONS[] = {
        {"newproto", &NewProto},   {"deleteproto", &DeleteProto}, {"dumpproto", &DumpProto},
        {"querytype", &QueryType}, {"decode", &Decode},           {"protocol", &ProtocolFn},
        {"loadproto", &LoadProto}, {"saveproto", &SaveProto},     {"default", &Default},
        {"pack", &PackFn},         {"unpack", &UnpackFn},         {nullptr, nullptr},
    };
    // Room for the 11 functions listed and for encode, which is added separately.
    lua_createtable(L, 0, 12);
    const int lib = lua_gettop(L);
    NewMeta(L, "sproto.core.proto", &ProtoGc, &ProtoToString);
    NewMeta(L, "sproto.core.type", &TypeGc, &TypeToString);
    PushScratch(L);
    // The two metatables and the scratch buffer now sit in three slots in a row, in the order of
    // upvalues 1 to 3.
    const int up = lua_gettop(L) - 2;
    for (const luaL_Reg* r = FUNCTIONS; r->name; ++r) {
        // lua_pushcclosure pops its upvalues, so each function gets copies; they all refer to the
        // same scratch buffer.
        for (int i = 0; i < 3; ++i) lua_pushvalue(L, up + i);
        lua_pushcclosure(L, r->func, 3);
        lua_setfield(L, lib, r->name);
    }
    for (int i = 0; i < 3; ++i) lua_pushvalue(L, up + i);
    lua_pushcclosure(L, &EncodeBody, 3);
    // The copies went to the body, so encode takes the three originals lying just below it, with
    // the body as upvalue 4. This uses them up, so it must come after the loop.
    lua_pushcclosure(L, &Encode, 4);
    lua_setfield(L, lib, "encode");
    lua_settop(L, lib);
    return 1;
}

}  // namespace hearth::sproto
