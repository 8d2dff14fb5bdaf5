/*
 * Turns a schema binary into linked types, fields and protocols, lists them as text, and keeps
 * finished schemas by slot. Loading has two stages: the records are first read with their
 * references still as numbers, then names are checked, fields sorted and numbers replaced by
 * pointers, because a field may refer to a type that comes later. Map keys wait for one more pass,
 * and protocols are linked last. The first fault ends the load with null and a reason, and the
 * half-built schema is dropped.
 */
#include "sproto/Schema.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <set>

#include "sproto/Wire.h"

namespace hearth::sproto {

namespace {

// The schema binary is itself a message of this shape:
//   .group    { type 0 : *type   protocol 1 : *protocol }
//   .type     { name 0 : string  fields 1 : *field }
//   .field    { name 0 : string  buildin 1 : integer  type 2 : integer  tag 3 : integer
//               array 4 : boolean  key 5 : integer  map 6 : boolean }
//   .protocol { name 0 : string  tag 1 : integer  request 2 : integer  response 3 : integer
//               confirm 4 : boolean }
// `type` is a struct field's type index, an integer's fixed-point scale, or 1 for a binary
// string; request and response are type indexes.

std::optional<std::int64_t> IntegerOf(const WireField& f) {
    if (f.inlined) return f.value;
    // Going through int32_t keeps the sign when the value is widened: the four bytes 0xffffffff
    // read as -1, not 4294967295.
    if (f.size == 4) return static_cast<std::int32_t>(ReadU32(f.data));
    if (f.size == 8) return static_cast<std::int64_t>(ReadU64(f.data));
    // A body of any other length is not an integer, and the readers below treat the empty result
    // as a malformed record.
    return std::nullopt;
}

// Copies the bytes, so a name does not depend on the binary's buffer once Load has returned. An
// empty body gives an empty string, which Load refuses later for types, fields and protocols
// alike.
std::optional<std::string> StringOf(const WireField& f) {
    if (f.inlined) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(f.data), f.size);
}

// Calls `each(bytes, size)` for every element of a struct array; false when malformed.
template <typename Each>
bool ForEachStruct(const WireField& f, Each&& each) {
    if (f.inlined) return false;
    std::size_t pos = 0;
    while (pos < f.size) {
        // Lengths are compared with the bytes left rather than added to pos, so a huge length
        // cannot wrap around. In a body of 10 bytes, an element of length 3 moves pos from 0 to 7;
        // the 3 bytes left cannot hold another length, so the array is malformed.
        if (f.size - pos < 4) return false;
        const std::uint32_t len = ReadU32(f.data + pos);
        pos += 4;
        if (f.size - pos < len) return false;
        if (!each(f.data + pos, static_cast<std::size_t>(len))) return false;
        pos += len;
    }
    return true;
}

// A field as read, before linking. The optionals tell an absent number from a zero, which matters
// because 0 is a valid type index and a valid key tag.
struct RawField {
    Field field;
    std::optional<std::int64_t> buildin, type, key;
    bool map = false;
};

struct RawProtocol {
    Protocol protocol;
    std::optional<std::int64_t> request, response;
};

// Lets a check report and leave in one statement. With a null error the text is simply dropped.
std::shared_ptr<const Schema> Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return nullptr;
}

}  // namespace

std::shared_ptr<const Schema> Schema::Load(std::string_view binary, std::string* error) {
    auto schema = std::shared_ptr<Schema>(new Schema());
    // rawFields[i] belongs to mTypes[i]: readType appends to both together, and the later passes
    // use one index for the two.
    std::vector<std::vector<RawField>> rawFields;
    std::vector<RawProtocol> rawProtocols;

    auto readField = [&](const std::uint8_t* bytes, std::size_t size, std::vector<RawField>& into) {
        RawField raw;
        // The tag's default of 0 is also a real tag, so its absence needs a flag of its own.
        bool hasTag = false;
        StructReader r(bytes, size);
        WireField f;
        while (r.Next(f)) {
            std::optional<std::int64_t> v;
            switch (f.tag) {
            case 0:
                if (auto s = StringOf(f))
                    raw.field.name = *s;
                else
                    return false;
                break;
            case 1:
                // The assignment stores the number and is tested at once: an empty optional means
                // the value was no integer.
                if (!(raw.buildin = IntegerOf(f))) return false;
                break;
            case 2:
                if (!(raw.type = IntegerOf(f))) return false;
                break;
            case 3:
                // Checked as 64 bits before the cast to int; the largest field tag accepted is
                // 2147483646.
                if (!(v = IntegerOf(f)) || *v < 0 || *v >= 0x7fffffff) return false;
                raw.field.tag = static_cast<int>(*v);
                hasTag = true;
                break;
            case 4:
                if (!f.inlined) return false;
                raw.field.array = f.value != 0;
                break;
            case 5:
                if (!(raw.key = IntegerOf(f))) return false;
                break;
            case 6:
                if (!f.inlined) return false;
                raw.map = f.value != 0;
                break;
            default: break;  // later additions to the format
            }
        }
        // Next returns false at the end and on a fault alike, so Failed has to be asked after the
        // loop.
        if (r.Failed() || !hasTag) return false;
        into.push_back(std::move(raw));
        return true;
    };
    auto readType = [&](const std::uint8_t* bytes, std::size_t size) {
        auto type = std::make_unique<Type>();
        std::vector<RawField> fields;
        StructReader r(bytes, size);
        WireField f;
        while (r.Next(f)) {
            if (f.tag == 0) {
                if (auto s = StringOf(f))
                    type->name = *s;
                else
                    return false;
            } else if (f.tag == 1) {
                if (!ForEachStruct(f, [&](const std::uint8_t* b, std::size_t n) { return readField(b, n, fields); }))
                    return false;
            }
        }
        if (r.Failed()) return false;
        // Each type is a heap object of its own, so the pointers that fields, protocols and the
        // name map hold to it do not depend on where the vector keeps its elements.
        schema->mTypes.push_back(std::move(type));
        rawFields.push_back(std::move(fields));
        return true;
    };
    auto readProtocol = [&](const std::uint8_t* bytes, std::size_t size) {
        RawProtocol raw;
        bool hasTag = false;
        StructReader r(bytes, size);
        WireField f;
        while (r.Next(f)) {
            std::optional<std::int64_t> v;
            switch (f.tag) {
            case 0:
                if (auto s = StringOf(f))
                    raw.protocol.name = *s;
                else
                    return false;
                break;
            case 1:
                // Unlike a field's tag, a protocol's may be 2147483647 itself.
                if (!(v = IntegerOf(f)) || *v < 0 || *v > 0x7fffffff) return false;
                raw.protocol.tag = static_cast<int>(*v);
                hasTag = true;
                break;
            case 2:
                if (!(raw.request = IntegerOf(f))) return false;
                break;
            case 3:
                if (!(raw.response = IntegerOf(f))) return false;
                break;
            case 4:
                if (!f.inlined) return false;
                raw.protocol.confirm = f.value != 0;
                break;
            default: break;
            }
        }
        if (r.Failed() || !hasTag) return false;
        rawProtocols.push_back(std::move(raw));
        return true;
    };

    StructReader group(reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size());
    WireField f;
    while (group.Next(f)) {
        if (f.tag == 0 && !ForEachStruct(f, readType)) return Fail(error, "malformed type list");
        if (f.tag == 1 && !ForEachStruct(f, readProtocol)) return Fail(error, "malformed protocol list");
    }
    if (group.Failed()) return Fail(error, "truncated or malformed");

    // Names, links and shapes.
    const std::size_t typeCount = schema->mTypes.size();
    // Turns an index from the binary into a pointer, or null when it is negative or past the end:
    // with 3 types, 0 to 2 are valid and 3 gives null.
    auto typeAt = [&](std::int64_t index) -> const Type* {
        return index >= 0 && static_cast<std::size_t>(index) < typeCount ? schema->mTypes[index].get() : nullptr;
    };
    for (std::size_t i = 0; i < typeCount; ++i) {
        Type& type = *schema->mTypes[i];
        if (type.name.empty()) return Fail(error, "a type without a name");
        // emplace keeps the first entry and reports false for a second type of the same name.
        if (!schema->mTypeByName.emplace(type.name, &type).second)
            return Fail(error, "type " + type.name + " defined twice");
        std::vector<RawField>& raws = rawFields[i];
        // Sorting the raw records before their fields are moved out keeps type.fields[k] in step
        // with rawFields[i][k], which the map pass relies on.
        std::stable_sort(raws.begin(), raws.end(), [](auto& a, auto& b) { return a.field.tag < b.field.tag; });
        std::set<std::string> names;
        for (RawField& raw : raws) {
            Field& field = raw.field;
            const std::string where = type.name + "." + field.name;
            if (field.name.empty() || !names.insert(field.name).second)
                return Fail(error, "type " + type.name + ": a field without a name or a name used twice");
            if (raw.buildin) {
                // Struct has the code 4 in FieldKind, but in the binary a struct field is one with
                // no built-in code, so a written 4 is refused.
                if (*raw.buildin < 0 || *raw.buildin > 3) return Fail(error, where + ": unknown built-in type");
                field.kind = static_cast<FieldKind>(*raw.buildin);
                if (field.kind == FieldKind::Integer && raw.type) {
                    if (*raw.type < 0) return Fail(error, where + ": negative fixed-point scale");
                    // Scales 0 and 1 both mean whole numbers and are stored as 0; 100 stays 100.
                    field.decimal = *raw.type > 1 ? *raw.type : 0;
                }
                if (field.kind == FieldKind::String) field.binary = raw.type && *raw.type == 1;
            } else {
                field.kind = FieldKind::Struct;
                // Every type object exists by now, so the index may point forward or at the type
                // being linked.
                field.type = raw.type ? typeAt(*raw.type) : nullptr;
                if (!field.type) return Fail(error, where + ": no such type index");
            }
            // Only raw.field is emptied by this move; raw.key and raw.map stay for the map pass.
            type.fields.push_back(std::move(field));
        }
        // The fields are sorted by tag, so equal tags are neighbours and one pass finds them.
        for (std::size_t k = 1; k < type.fields.size(); ++k)
            if (type.fields[k].tag == type.fields[k - 1].tag)
                return Fail(error, "type " + type.name + ": tag " + std::to_string(type.fields[k].tag) + " used twice");
        // Counts the entries with every field present: one per field, plus the skips for the gap
        // before it. Tags 0, 1 and 5 have gaps of 0, 0 and 3, giving 3 entries plus 3 / MAX_SKIP
        // rounded up. Starting last at -1 makes the first gap equal the first tag. Leaving a field
        // out joins its two gaps with its own tag, which costs at most the entry saved.
        long long entries = 0;
        int last = -1;
        for (const Field& field : type.fields) {
            const long long gap = static_cast<long long>(field.tag) - last - 1;
            entries += 1 + (gap + MAX_SKIP - 1) / MAX_SKIP;
            last = field.tag;
        }
        if (entries > 0xffff) return Fail(error, "type " + type.name + ": too many fields");
        type.maxEntries = static_cast<int>(entries);
    }
    // Map keys need every element type's fields.
    for (std::size_t i = 0; i < typeCount; ++i) {
        Type& type = *schema->mTypes[i];
        for (std::size_t k = 0; k < type.fields.size(); ++k) {
            Field& field = type.fields[k];
            const RawField& raw = rawFields[i][k];
            const std::string where = type.name + "." + field.name;
            if (!raw.key && !raw.map) continue;
            if (!field.array || field.kind != FieldKind::Struct)
                return Fail(error, where + ": only arrays of structs can be maps");
            // Keys point into this vector. The pass above has finished filling every type, so its
            // elements no longer move.
            const std::vector<Field>& element = field.type->fields;
            if (raw.map) {
                if (element.size() != 2) return Fail(error, where + ": a pair map needs a type of two fields");
                field.pairMap = true;
                // Fields are in tag order, so the key is the one with the lower tag: of tags 3 and
                // 1, the field tagged 1. A key tag given along with the map flag is not looked at.
                field.key = &element[0];
            } else {
                auto it =
                    std::find_if(element.begin(), element.end(), [&](const Field& e) { return e.tag == *raw.key; });
                if (it == element.end())
                    return Fail(error, where + ": the map key is not a field of " + field.type->name);
                field.key = &*it;
            }
            // Checked after both branches, so it holds for pair maps as well as for main indexes.
            if (field.key->array || field.key->kind == FieldKind::Struct)
                return Fail(error, where + ": a map key must be a single built-in value");
        }
    }
    for (RawProtocol& raw : rawProtocols) {
        Protocol& p = raw.protocol;
        // An absent request stays null without complaint; one that is given must name an existing
        // type.
        if (raw.request && !(p.request = typeAt(*raw.request)))
            return Fail(error, "protocol " + p.name + ": no such request type index");
        if (raw.response && !(p.response = typeAt(*raw.response)))
            return Fail(error, "protocol " + p.name + ": no such response type index");
        // A response type outranks the flag, so a loaded protocol never has both.
        if (p.response) p.confirm = false;
        schema->mProtocols.push_back(std::move(p));
    }
    // A loop of its own, because the maps keep pointers into mProtocols, and a push_back that made
    // the vector grow would leave them dangling.
    for (const Protocol& p : schema->mProtocols) {
        if (p.name.empty()) return Fail(error, "a protocol without a name");
        if (!schema->mProtocolByName.emplace(p.name, &p).second)
            return Fail(error, "protocol " + p.name + " defined twice");
        if (!schema->mProtocolByTag.emplace(p.tag, &p).second)
            return Fail(error, "protocol tag " + std::to_string(p.tag) + " used twice");
    }
    return schema;
}

const Type* Schema::FindType(std::string_view name) const {
    auto it = mTypeByName.find(name);
    return it == mTypeByName.end() ? nullptr : it->second;
}

const Protocol* Schema::FindProtocol(std::string_view name) const {
    auto it = mProtocolByName.find(name);
    return it == mProtocolByName.end() ? nullptr : it->second;
}

// The tag is looked up in 64 bits, so a number too large for int is not found rather than cut down
// to some other tag.
const Protocol* Schema::FindProtocol(std::int64_t tag) const {
    auto it = mProtocolByTag.find(tag);
    return it == mProtocolByTag.end() ? nullptr : it->second;
}

namespace {

std::string TypeText(const Field& f) {
    std::string text = f.array ? "*" : "";
    switch (f.kind) {
    case FieldKind::Integer: {
        text += "integer";
        if (f.decimal) {
            int digits = 0;
            // Strips factors of ten to get back the digit count: 100 becomes 1 after 2 steps and
            // prints as integer(2). A scale of 250 stops at 25, so it prints as integer(scale
            // 250).
            std::int64_t scale = f.decimal;
            while (scale % 10 == 0 && scale > 1) scale /= 10, ++digits;
            text += scale == 1 ? "(" + std::to_string(digits) + ")" : "(scale " + std::to_string(f.decimal) + ")";
        }
        break;
    }
    case FieldKind::Boolean: text += "boolean"; break;
    case FieldKind::String: text += f.binary ? "binary" : "string"; break;
    case FieldKind::Double: text += "double"; break;
    case FieldKind::Struct:
        text += f.type->name;
        // Tested before key, because a pair map has its key set too.
        if (f.pairMap)
            text += "()";
        else if (f.key)
            text += "(" + f.key->name + ")";
        break;
    }
    return text;
}

}  // namespace

std::string Schema::Dump() const {
    std::string out;
    for (const auto& type : mTypes) {
        out += "." + type->name + " {\n";
        for (const Field& f : type->fields)
            out += "    " + f.name + " " + std::to_string(f.tag) + " : " + TypeText(f) + "\n";
        out += "}\n";
    }
    // Sorts pointers, so the stored protocols keep their places and the maps that point at them
    // stay valid.
    std::vector<const Protocol*> byTag;
    for (const Protocol& p : mProtocols) byTag.push_back(&p);
    std::sort(byTag.begin(), byTag.end(), [](auto* a, auto* b) { return a->tag < b->tag; });
    for (const Protocol* p : byTag) {
        out += p->name + " " + std::to_string(p->tag) + " {\n";
        if (p->request) out += "    request " + p->request->name + "\n";
        if (p->response) out += "    response " + p->response->name + "\n";
        if (p->confirm) out += "    response nil\n";
        out += "}\n";
    }
    return out;
}

namespace {

std::mutex gSlotsMutex;
std::array<std::shared_ptr<const Schema>, SavedSchemas::SLOTS> gSlots;

}  // namespace

// A null schema empties the slot. Replacing one drops only the table's reference; other holders
// keep the old schema alive.
bool SavedSchemas::Save(int slot, std::shared_ptr<const Schema> schema) {
    if (slot < 0 || slot >= SLOTS) return false;
    std::lock_guard lock(gSlotsMutex);
    gSlots[slot] = std::move(schema);
    return true;
}

std::shared_ptr<const Schema> SavedSchemas::Load(int slot) {
    if (slot < 0 || slot >= SLOTS) return nullptr;
    std::lock_guard lock(gSlotsMutex);
    // The shared_ptr is copied while the lock is held, so a later Save or Clear cannot take the
    // schema away from the caller.
    return gSlots[slot];
}

void SavedSchemas::Clear() {
    std::lock_guard lock(gSlotsMutex);
    for (auto& s : gSlots) s.reset();
}

}  // namespace hearth::sproto
