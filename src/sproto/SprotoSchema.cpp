/*
 * Compiles schema text into the binary that Schema::Load reads. The Lexer keeps one token ready
 * for the Parser, which gathers type and protocol declarations with their positions and leaves
 * most type references as written. Only when the whole text is parsed does the Compiler resolve
 * them, so a type may be used above its declaration. A Problem thrown at any stage stops the work,
 * and CompileSchema turns it into the caller's SchemaError.
 */
#include "sproto/SprotoSchema.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "sproto/Schema.h"
#include "sproto/Wire.h"

namespace hearth::sproto {

std::string SchemaError::Text() const {
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

namespace {

constexpr int MAX_FIELD_TAG = 0x7fff;
// 2147483646, which is within the range Schema::Load accepts for a protocol tag.
constexpr std::int64_t MAX_PROTOCOL_TAG = 0x7ffffffe;
constexpr int MAX_DECIMAL_DIGITS = 18;  // 10^18 still fits a 64-bit integer

struct Pos {
    int line = 1;
    int column = 1;
};

enum class Tok { End, Name, Number, Dot, LBrace, RBrace, Colon, Star, LParen, RParen };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    Pos pos;
};

// Thrown inside the compiler only, caught at its entry.
struct Problem {
    Pos pos;
    std::string message;
};

// Being noreturn, it can end a function such as Resolve that has no value left to return.
[[noreturn]] void Throw(Pos pos, std::string message) { throw Problem{pos, std::move(message)}; }

// The ASCII ranges are spelled out, so the answer does not change with the C locale, and letters
// outside ASCII are not part of names.
bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

class Lexer {
public:
    // Reads the first token at once, so Peek has one from the start. A bad first character
    // therefore throws from this constructor.
    explicit Lexer(std::string_view text) : mText(text) { Advance(); }

    const Token& Peek() const { return mNext; }
    // Taking a token also reads the one after it, so an error about the next token can be thrown
    // here, before the caller has used this one.
    Token Take() {
        Token t = std::move(mNext);
        Advance();
        return t;
    }

private:
    // Needs mAt to be inside the text; the callers test that first. All movement goes through
    // here, which keeps line and column right.
    void Step() {
        // Columns count characters: UTF-8 continuation bytes do not start one.
        const char c = mText[mAt++];
        if (c == '\n') {
            ++mPos.line;
            mPos.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) {
            // A two-byte letter such as é moves the column by one: its first byte counts, its
            // second does not. A tab also counts as one.
            ++mPos.column;
        }
    }

    void Advance() {
        // Blanks and comments may alternate, so this goes round until neither is next.
        for (;;) {
            while (mAt < mText.size() &&
                   (mText[mAt] == ' ' || mText[mAt] == '\t' || mText[mAt] == '\r' || mText[mAt] == '\n'))
                Step();
            if (mAt < mText.size() && mText[mAt] == '#') {
                while (mAt < mText.size() && mText[mAt] != '\n') Step();
                // The comment stops in front of its newline; the next round skips that as a blank
                // and so counts the line.
                continue;
            }
            break;
        }
        // A fresh token has the kind End, so returning at the end of the text leaves End there,
        // and further calls give End again.
        mNext = Token{};
        mNext.pos = mPos;
        if (mAt >= mText.size()) return;
        const char c = mText[mAt];
        auto single = [&](Tok kind) {
            mNext.kind = kind;
            mNext.text = std::string(1, c);
            Step();
        };
        switch (c) {
        case '.': return single(Tok::Dot);
        case '{': return single(Tok::LBrace);
        case '}': return single(Tok::RBrace);
        case ':': return single(Tok::Colon);
        case '*': return single(Tok::Star);
        case '(': return single(Tok::LParen);
        case ')': return single(Tok::RParen);
        default: break;
        }
        if (c >= '0' && c <= '9') {
            mNext.kind = Tok::Number;
            while (mAt < mText.size() && mText[mAt] >= '0' && mText[mAt] <= '9') {
                mNext.text += mText[mAt];
                Step();
            }
            // Refuses 12ab as a whole instead of reading it as the number 12 and the name ab.
            if (mAt < mText.size() && IsNameChar(mText[mAt])) Throw(mNext.pos, "a number runs into a name");
            return;
        }
        if (IsNameStart(c)) {
            // Names may be dotted ("Person.PhoneNumber") where they refer to a type.
            mNext.kind = Tok::Name;
            for (;;) {
                while (mAt < mText.size() && IsNameChar(mText[mAt])) {
                    mNext.text += mText[mAt];
                    Step();
                }
                // A dot joins the name only when a name start follows directly. Foo.Bar is one
                // token, while in "Foo ." or "Foo.{" the dot is a token of its own.
                if (mAt + 1 < mText.size() && mText[mAt] == '.' && IsNameStart(mText[mAt + 1])) {
                    mNext.text += '.';
                    Step();
                    continue;
                }
                return;
            }
        }
        // The whole character, when it is a multi-byte UTF-8 one.
        std::size_t end = mAt + 1;
        while (end < mText.size() && (static_cast<unsigned char>(mText[end]) & 0xc0) == 0x80) ++end;
        Throw(mPos, "unexpected character '" + std::string(mText.substr(mAt, end - mAt)) + "'");
    }

    std::string_view mText;
    std::size_t mAt = 0;
    Pos mPos;
    Token mNext;
};

// A field as written, not yet resolved. The positions are kept because unknown types and bad map
// keys come to light only in the Compiler, long after the tokens are gone.
struct FieldDecl {
    std::string name;
    Pos namePos;
    int tag = 0;
    Pos tagPos;
    std::string typeName;  // as written
    Pos typePos;
    bool array = false;
    // -1 means no parentheses were given; integer(0) stores 0, and both are compiled as whole
    // numbers.
    int decimalDigits = -1;  // integer(N)
    bool hasKey = false;     // (...) after a struct array
    std::string keyName;     // empty inside "()": a pair map
    Pos keyPos;
};

struct TypeDecl {
    std::string name;  // full, dotted
    Pos pos;
    std::vector<FieldDecl> fields;
};

struct ProtocolDecl {
    std::string name;
    Pos pos;
    std::int64_t tag = 0;
    std::string request, response;  // full type names once resolved
    Pos requestPos, responsePos;
    // Set when the type was written as a block in place. The name is then already a full one, and
    // Build uses it without Resolve.
    bool requestInline = false, responseInline = false;
    bool confirm = false;
};

// These names must stay the same as the keys of KINDS in FieldStruct: the Parser reserves them by
// this set, and the Compiler tells built-in from struct types by that map.
const std::set<std::string, std::less<>> BUILTINS = {"integer", "boolean", "string", "binary", "double"};

// Recursive descent with one token of look-ahead. Each method starts at the first token of its
// construct and leaves the token after it as the next one.
class Parser {
public:
    explicit Parser(std::string_view text) : mLex(text) {}

    void Parse() {
        while (mLex.Peek().kind != Tok::End) {
            if (mLex.Peek().kind == Tok::Dot) {
                mLex.Take();
                Token name = Expect(Tok::Name, "a type name after '.'");
                TypeBody(PlainName(name, "type"), name.pos, "");
            } else if (mLex.Peek().kind == Tok::Name) {
                ProtocolDef();
            } else {
                Throw(mLex.Peek().pos, "expected a type (.Name { ... }) or a protocol (name tag { ... })");
            }
        }
    }

    // The Compiler holds references to these two, so the Parser must live until Build has
    // returned.
    std::map<std::string, TypeDecl> types;
    std::vector<ProtocolDecl> protocols;

private:
    // The error is placed at the token found, not at the one before it, and nothing is consumed on
    // failure.
    Token Expect(Tok kind, const char* what) {
        if (mLex.Peek().kind != kind) {
            const Token& t = mLex.Peek();
            Throw(t.pos, std::string("expected ") + what +
                             (t.kind == Tok::End ? ", found the end of the file" : ", found '" + t.text + "'"));
        }
        return mLex.Take();
    }

    // The Lexer hands a dotted name over as one token, so a declaration has to refuse the dot
    // itself; otherwise .A.B could pose as a type B nested in A.
    std::string PlainName(const Token& name, const char* what) {
        if (name.text.find('.') != std::string::npos)
            Throw(name.pos, std::string("a ") + what + " name has no '.': " + name.text);
        if (BUILTINS.count(name.text)) Throw(name.pos, name.text + " is a built-in type and cannot name a " + what);
        return name.text;
    }

    std::int64_t Number(const Token& t, std::int64_t max, const char* what) {
        // The length is tested first, because std::stoll throws an exception of its own on
        // overflow, and CompileSchema catches only Problem. Twelve digits fit a 64-bit integer and
        // are more than any limit passed here needs.
        if (t.text.size() > 12)
            Throw(t.pos, std::string(what) + " " + t.text + " is out of range (0 to " + std::to_string(max) + ")");
        std::int64_t v = std::stoll(t.text);
        if (v > max)
            Throw(t.pos, std::string(what) + " " + t.text + " is out of range (0 to " + std::to_string(max) + ")");
        return v;
    }

    // "{ fields and nested types }" of the type `local` inside `parent`; returns the full name.
    std::string TypeBody(const std::string& local, Pos pos, const std::string& parent) {
        const std::string full = parent.empty() ? local : parent + "." + local;
        if (auto it = types.find(full); it != types.end())
            Throw(pos,
                  "type " + full + " is defined twice (first at line " + std::to_string(it->second.pos.line) + ")");
        // The entry records the position at once, for messages about a second definition. The
        // fields are gathered apart and moved in at the closing brace.
        types[full] = TypeDecl{full, pos, {}};
        Expect(Tok::LBrace, "'{'");
        std::vector<FieldDecl> fields;
        // At the end of the text the next token is End, not a brace, so FieldDef throws and the
        // loop cannot run on.
        while (mLex.Peek().kind != Tok::RBrace) {
            if (mLex.Peek().kind == Tok::Dot) {
                mLex.Take();
                Token name = Expect(Tok::Name, "a type name after '.'");
                // A nested type becomes an entry of its own in types: PhoneNumber inside Person is
                // stored as Person.PhoneNumber. It adds nothing to the fields of the outer type.
                TypeBody(PlainName(name, "type"), name.pos, full);
                continue;
            }
            fields.push_back(FieldDef(full, fields));
        }
        mLex.Take();
        types[full].fields = std::move(fields);
        return full;
    }

    // Reads name, tag, colon, an optional star, the type and optional parentheses. Repeats are
    // looked for only among the earlier fields of the same body, so a nested type may use the same
    // names and tags again.
    FieldDecl FieldDef(const std::string& type, const std::vector<FieldDecl>& earlier) {
        FieldDecl f;
        Token name = Expect(Tok::Name, "a field name or '}'");
        if (name.text.find('.') != std::string::npos) Throw(name.pos, "a field name has no '.': " + name.text);
        f.name = name.text;
        f.namePos = name.pos;
        Token tag = Expect(Tok::Number, "a field tag (a number)");
        f.tag = static_cast<int>(Number(tag, MAX_FIELD_TAG, "the tag"));
        f.tagPos = tag.pos;
        for (const FieldDecl& e : earlier) {
            if (e.name == f.name)
                Throw(f.namePos, "field " + f.name + " of " + type + " is defined twice (first at line " +
                                     std::to_string(e.namePos.line) + ")");
            if (e.tag == f.tag)
                Throw(f.tagPos, "tag " + std::to_string(f.tag) + " of " + type + " is already used by " + e.name);
        }
        Expect(Tok::Colon, "':' after the tag");
        if (mLex.Peek().kind == Tok::Star) {
            mLex.Take();
            f.array = true;
        }
        Token t = Expect(Tok::Name, "a type name");
        f.typeName = t.text;
        f.typePos = t.pos;
        if (mLex.Peek().kind == Tok::LParen) {
            Token open = mLex.Take();
            if (f.typeName == "integer") {
                Token digits = Expect(Tok::Number, "the number of decimal digits");
                // At most 18 digits pass, which keeps the power of ten worked out in FieldStruct
                // within 64 bits.
                f.decimalDigits = static_cast<int>(Number(digits, MAX_DECIMAL_DIGITS, "the number of decimal digits"));
            } else if (BUILTINS.count(f.typeName)) {
                Throw(open.pos, "only integer(N) and maps (*Type(key)) take parentheses");
            } else {
                if (!f.array) Throw(open.pos, "a map is an array: write *" + f.typeName + "(...)");
                f.hasKey = true;
                // Noted before the name is read, so for an empty pair of parentheses an error
                // points at the closing one.
                f.keyPos = mLex.Peek().pos;
                // *Person(id) stores id here; *Pair() leaves the name empty, which FieldStruct
                // reads as a pair map.
                if (mLex.Peek().kind == Tok::Name) f.keyName = mLex.Take().text;
            }
            Expect(Tok::RParen, "')'");
        }
        return f;
    }

    // A protocol's name may hold dots, unlike a type's. Repeated names and tags are found in
    // Build, once all protocols are known.
    void ProtocolDef() {
        ProtocolDecl p;
        Token name = Expect(Tok::Name, "a protocol name");
        if (BUILTINS.count(name.text)) Throw(name.pos, name.text + " is a built-in type and cannot name a protocol");
        p.name = name.text;
        p.pos = name.pos;
        Token tag = Expect(Tok::Number, "a protocol tag (a number)");
        p.tag = Number(tag, MAX_PROTOCOL_TAG, "the protocol tag");
        Expect(Tok::LBrace, "'{'");
        while (mLex.Peek().kind != Tok::RBrace) {
            Token which = Expect(Tok::Name, "request, response or '}'");
            const bool request = which.text == "request";
            if (!request && which.text != "response")
                Throw(which.pos, "expected request or response, found " + which.text);
            std::string& target = request ? p.request : p.response;
            // "response nil" leaves the target empty, so confirm has to be asked as well to catch
            // a second response.
            if (!target.empty() || (!request && p.confirm))
                Throw(which.pos, "protocol " + p.name + " gives its " + which.text + " twice");
            Pos& at = request ? p.requestPos : p.responsePos;
            at = mLex.Peek().pos;
            if (mLex.Peek().kind == Tok::LBrace) {
                // The block becomes an ordinary type named after the protocol: the request of
                // login is stored as login.request, with an index like any other type.
                target = TypeBody(which.text, at, p.name);
                (request ? p.requestInline : p.responseInline) = true;
            } else {
                Token type = Expect(Tok::Name, "a type name or '{'");
                // To the Lexer nil is a plain name, so it gets its meaning here, and only after
                // response.
                if (type.text == "nil") {
                    if (request) Throw(type.pos, "a request cannot be nil: leave it out");
                    p.confirm = true;
                } else {
                    target = type.text;
                }
            }
        }
        mLex.Take();
        protocols.push_back(std::move(p));
    }

    Lexer mLex;
};

// Works on finished declarations: numbers the types, then encodes each type and each protocol,
// replacing names with those numbers.
class Compiler {
public:
    explicit Compiler(Parser& parsed) : mTypes(parsed.types), mProtocols(parsed.protocols) {}

    std::string Build() {
        // Types by name in byte order: the binary's type indexes.
        std::map<std::string, int> index;
        // The map runs in name order and size() is read before the insertion, so types B and A get
        // A 0 and B 1. The loop below runs in the same order, which puts each struct at its index.
        // All numbers must exist first, since a field may refer to a later type.
        for (auto& [name, decl] : mTypes) index.emplace(name, static_cast<int>(index.size()));
        std::vector<std::string> typeStructs;
        for (auto& [name, decl] : mTypes) {
            std::vector<FieldDecl> fields = decl.fields;
            // Sorts a copy, so the declarations keep the order in which they were written.
            std::sort(fields.begin(), fields.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
            std::vector<std::string> fieldStructs;
            for (const FieldDecl& f : fields) fieldStructs.push_back(FieldStruct(name, f, index));
            StructBuilder t;
            t.Bytes(0, name);
            // An empty list is left out; the loader then gives the type no fields.
            if (!fieldStructs.empty()) t.StructArray(1, fieldStructs);
            typeStructs.push_back(t.Finish());
        }
        std::vector<ProtocolDecl*> byTag;
        std::map<std::string, const ProtocolDecl*> names;
        std::map<std::int64_t, const ProtocolDecl*> tags;
        for (ProtocolDecl& p : mProtocols) {
            // A failed emplace returns the entry already there, which gives the message the line
            // of the first definition.
            if (auto [it, fresh] = names.emplace(p.name, &p); !fresh)
                Throw(p.pos, "protocol " + p.name + " is defined twice (first at line " +
                                 std::to_string(it->second->pos.line) + ")");
            if (auto [it, fresh] = tags.emplace(p.tag, &p); !fresh)
                Throw(p.pos, "protocol tag " + std::to_string(p.tag) + " is already used by " + it->second->name);
            byTag.push_back(&p);
        }
        std::sort(byTag.begin(), byTag.end(), [](auto* a, auto* b) { return a->tag < b->tag; });
        std::vector<std::string> protocolStructs;
        for (ProtocolDecl* p : byTag) {
            StructBuilder s;
            s.Bytes(0, p->name);
            s.Integer(1, p->tag);
            // A name that was written out is resolved with an empty scope, so it must be a
            // top-level type or a full dotted name such as Person.PhoneNumber.
            if (!p->request.empty())
                s.Integer(2, index.at(p->requestInline ? p->request : Resolve(p->request, "", p->requestPos)));
            if (!p->response.empty())
                s.Integer(3, index.at(p->responseInline ? p->response : Resolve(p->response, "", p->responsePos)));
            if (p->confirm) s.Boolean(4, true);
            protocolStructs.push_back(s.Finish());
        }
        StructBuilder group;
        if (!typeStructs.empty()) group.StructArray(0, typeStructs);
        if (!protocolStructs.empty()) group.StructArray(1, protocolStructs);
        return group.Finish();
    }

private:
    // The full name a type reference means inside `scope`: the innermost enclosing type that
    // has it nested, else a top-level type.
    std::string Resolve(const std::string& name, const std::string& scope, Pos pos) {
        // The search goes from the inside out. For the name C in the scope A.B it tries A.B.C,
        // then A.C, then C, and the first that exists wins.
        std::string s = scope;
        for (;;) {
            const std::string candidate = s.empty() ? name : s + "." + name;
            if (mTypes.count(candidate)) return candidate;
            if (s.empty()) break;
            const auto dot = s.rfind('.');
            s = dot == std::string::npos ? std::string() : s.substr(0, dot);
        }
        Throw(pos, "unknown type " + name);
    }

    std::string FieldStruct(const std::string& type, const FieldDecl& f, const std::map<std::string, int>& index) {
        // Members are added in ascending tag order, 0 to 6, the order in which a sproto struct
        // stores its fields.
        StructBuilder s;
        s.Bytes(0, f.name);
        // binary shares the String code with string; the 1 written as member 2 below tells them
        // apart.
        static const std::map<std::string, FieldKind> KINDS = {{"integer", FieldKind::Integer},
                                                               {"boolean", FieldKind::Boolean},
                                                               {"string", FieldKind::String},
                                                               {"binary", FieldKind::String},
                                                               {"double", FieldKind::Double}};
        const FieldDecl* keyField = nullptr;
        bool pairMap = false;
        if (auto k = KINDS.find(f.typeName); k != KINDS.end()) {
            s.Integer(1, static_cast<int>(k->second));
            if (f.typeName == "binary") s.Integer(2, 1);
            // Member 2 holds the scale, not the digit count: integer(2) writes 100. It cannot
            // clash with the 1 for binary, as only integer ever has digits.
            if (f.decimalDigits > 0) {
                std::int64_t scale = 1;
                for (int i = 0; i < f.decimalDigits; ++i) scale *= 10;
                s.Integer(2, scale);
            }
        } else {
            // The field's own type is the first scope, so types nested in it are found before
            // outer ones of the same name.
            const std::string full = Resolve(f.typeName, type, f.typePos);
            // No member 1 is written for a struct; the loader takes its absence to mean that
            // member 2 is a type index.
            s.Integer(2, index.at(full));
            if (f.hasKey) {
                const TypeDecl& element = mTypes.at(full);
                if (f.keyName.empty()) {
                    if (element.fields.size() != 2)
                        Throw(f.keyPos, "*" + f.typeName + "() needs a type of exactly two fields; " + full + " has " +
                                            std::to_string(element.fields.size()));
                    // The declarations are in written order, so the lowest tag has to be searched
                    // for. The loader sorts by tag and takes the first field, and the two must
                    // agree: with value 1 written above id 0, id is the key.
                    keyField = &*std::min_element(element.fields.begin(), element.fields.end(),
                                                  [](auto& a, auto& b) { return a.tag < b.tag; });
                    pairMap = true;
                } else {
                    // The text names the key field, while the binary identifies it by tag.
                    auto it = std::find_if(element.fields.begin(), element.fields.end(),
                                           [&](const FieldDecl& e) { return e.name == f.keyName; });
                    if (it == element.fields.end())
                        Throw(f.keyPos, "the map key " + f.keyName + " is not a field of " + full);
                    keyField = &*it;
                }
                // Applies to named keys and pair maps alike, and matches the loader's own check on
                // keys.
                if (keyField->array || !KINDS.count(keyField->typeName))
                    Throw(f.keyPos,
                          "the map key " + keyField->name + " of " + full + " must be a single built-in value");
            }
        }
        s.Integer(3, f.tag);
        if (f.array) s.Boolean(4, true);
        // Written for a pair map too, though the loader goes by the map flag when that is set.
        if (keyField) s.Integer(5, keyField->tag);
        if (pairMap) s.Boolean(6, true);
        return s.Finish();
    }

    std::map<std::string, TypeDecl>& mTypes;
    std::vector<ProtocolDecl>& mProtocols;
};

}  // namespace

// Gives the binary, or nullopt with the first problem found. The Parser is built inside the try
// because its Lexer may already throw on the first token.
std::optional<std::string> CompileSchema(std::string_view text, std::string_view file, SchemaError* error) {
    try {
        Parser parser(text);
        parser.Parse();
        Compiler compiler(parser);
        std::string binary = compiler.Build();
        // What we write must load: a last check of the compiler against the loader.
        std::string why;
        if (!Schema::Load(binary, &why)) Throw(Pos{}, "internal error: the compiled schema does not load: " + why);
        return binary;
    } catch (const Problem& p) {
        // A caller that passes no error still learns of the failure from the empty result.
        if (error) *error = SchemaError{std::string(file), p.pos.line, p.pos.column, p.message};
        return std::nullopt;
    }
}

}  // namespace hearth::sproto
