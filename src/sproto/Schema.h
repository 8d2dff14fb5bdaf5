#pragma once
// A loaded sproto schema: its struct types and protocols, read from the schema binary (the
// format's own encoding of a "group" of types and protocols, as the schema compiler in
// SprotoSchema.h writes it). Immutable once loaded, so one schema may be shared by any number
// of Lua states and threads; holders keep it alive with a shared_ptr, and pointers to its types
// stay valid as long as it lives.
//
// SavedSchemas is the host's process-wide table of schemas kept by slot number (Lua's
// core.saveproto / core.loadproto): it outlives every Lua state. Thread-safe.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hearth::sproto {

// The schema binary's codes for built-in field types.
enum class FieldKind : std::uint8_t { Integer = 0, Boolean = 1, String = 2, Double = 3, Struct = 4 };

struct Type;

struct Field {
    std::string name;
    int tag = 0;
    FieldKind kind = FieldKind::Integer;
    bool array = false;
    bool binary = false;         // String: arbitrary bytes ("binary" in schema text)
    std::int64_t decimal = 0;    // Integer: fixed-point scale (100 for integer(2)); 0 for whole numbers
    const Type* type = nullptr;  // Struct: the element type
    // Arrays of structs read as maps: keyed by the element's field `key` (a main index), or,
    // for a pair map, by the element's first field with its second as the value.
    const Field* key = nullptr;
    bool pairMap = false;
};

struct Type {
    std::string name;           // dotted for nested types: "Person.PhoneNumber"
    std::vector<Field> fields;  // ascending tags
    // The most entries an encoded instance can need in its field part (fields and skips).
    int maxEntries = 0;
};

struct Protocol {
    std::string name;
    int tag = 0;
    const Type* request = nullptr;
    const Type* response = nullptr;
    // "response nil": answered, with an empty message.
    bool confirm = false;
};

class Schema {
public:
    // Null with the reason in `error` for a binary that is not a valid schema.
    static std::shared_ptr<const Schema> Load(std::string_view binary, std::string* error);

    const Type* FindType(std::string_view name) const;
    const Protocol* FindProtocol(std::string_view name) const;
    const Protocol* FindProtocol(std::int64_t tag) const;

    const std::vector<std::unique_ptr<Type>>& Types() const { return mTypes; }
    const std::vector<Protocol>& Protocols() const { return mProtocols; }

    // A readable listing of every type and protocol, in schema-text form.
    std::string Dump() const;

private:
    std::vector<std::unique_ptr<Type>> mTypes;  // in binary order (the compiler sorts by name)
    std::vector<Protocol> mProtocols;
    std::map<std::string, const Type*, std::less<>> mTypeByName;
    std::map<std::string, const Protocol*, std::less<>> mProtocolByName;
    std::map<std::int64_t, const Protocol*> mProtocolByTag;
};

class SavedSchemas {
public:
    static constexpr int SLOTS = 16;
    // False for a slot outside 0 .. SLOTS - 1.
    static bool Save(int slot, std::shared_ptr<const Schema> schema);
    // Null for an empty slot or one outside the range.
    static std::shared_ptr<const Schema> Load(int slot);
    // Empties every slot (tests; the host keeps them for the whole process).
    static void Clear();
};

}  // namespace hearth::sproto
