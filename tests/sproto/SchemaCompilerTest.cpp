// The schema compiler: what it accepts loads with the shapes written, and every rejection
// names the file, line and column of the offending text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sproto/Schema.h"
#include "sproto/SprotoSchema.h"
#include "sproto/Wire.h"

namespace hearth::sproto {
namespace {

std::shared_ptr<const Schema> Compile(const std::string& text) {
    SchemaError error;
    auto binary = CompileSchema(text, "game.sproto", &error);
    EXPECT_TRUE(binary) << error.Text();
    if (!binary) return nullptr;
    std::string why;
    auto schema = Schema::Load(*binary, &why);
    EXPECT_TRUE(schema) << why;
    return schema;
}

TEST(SchemaCompilerTest, CompilesEveryFormOfTheLanguage) {
    auto schema = Compile(R"(# a comment
.Person {                      # types nest
    name 0 : string
    id 1 : integer
    .PhoneNumber { number 0 : string  type 1 : integer }
    phone 3 : *PhoneNumber     # found in the enclosing type
    height 4 : integer(2)
    data 5 : binary
    weight 6 : double
    flags 7 : *boolean
}
.AddressBook {
    person 0 : *Person(id)
    byName 1 : *Person(name)
    counts 2 : *Count()
    .Count { key 0 : string  n 1 : integer }
    phones 3 : *Person.PhoneNumber
}
foobar 1 { request Person  response { ok 0 : boolean } }
ping 2 { response nil }
quiet 3 { request { .Inner { x 0 : integer }  inner 0 : Inner } }
)");
    ASSERT_NE(schema, nullptr);
    const Type* person = schema->FindType("Person");
    ASSERT_NE(person, nullptr);
    ASSERT_EQ(person->fields.size(), 7u);
    EXPECT_EQ(person->fields[2].name, "phone");
    EXPECT_EQ(person->fields[2].type, schema->FindType("Person.PhoneNumber"));
    EXPECT_TRUE(person->fields[2].array);
    EXPECT_EQ(person->fields[3].decimal, 100);
    EXPECT_TRUE(person->fields[4].binary);
    EXPECT_EQ(person->fields[5].kind, FieldKind::Double);
    EXPECT_EQ(person->fields[6].kind, FieldKind::Boolean);
    EXPECT_TRUE(person->fields[6].array);

    const Type* book = schema->FindType("AddressBook");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->fields[0].key, &person->fields[1]);
    EXPECT_EQ(book->fields[1].key, &person->fields[0]);
    EXPECT_TRUE(book->fields[2].pairMap);
    EXPECT_EQ(book->fields[2].type, schema->FindType("AddressBook.Count"));
    EXPECT_EQ(book->fields[3].type, schema->FindType("Person.PhoneNumber"));

    const Protocol* foobar = schema->FindProtocol("foobar");
    ASSERT_NE(foobar, nullptr);
    EXPECT_EQ(foobar->tag, 1);
    EXPECT_EQ(foobar->request, person);
    EXPECT_EQ(foobar->response, schema->FindType("foobar.response"));
    const Protocol* ping = schema->FindProtocol(2);
    ASSERT_NE(ping, nullptr);
    EXPECT_EQ(ping->request, nullptr);
    EXPECT_EQ(ping->response, nullptr);
    EXPECT_TRUE(ping->confirm);
    const Protocol* quiet = schema->FindProtocol("quiet");
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(quiet->confirm);
    EXPECT_EQ(quiet->response, nullptr);
    ASSERT_NE(quiet->request, nullptr);
    EXPECT_EQ(quiet->request->fields[0].type, schema->FindType("quiet.request.Inner"));
}

TEST(SchemaCompilerTest, SameTextGivesTheSameBytes) {
    const char* text = ".B { x 1 : integer  y 0 : string } .A { b 0 : *B } p 3 { request A } q 1 { request B }";
    SchemaError error;
    auto one = CompileSchema(text, "a.sproto", &error);
    auto two = CompileSchema(text, "a.sproto", &error);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(*one, *two);
    // Field order in the text does not matter: fields are stored by tag.
    auto reordered = CompileSchema(
        ".B { y 0 : string  x 1 : integer } .A { b 0 : *B } p 3 { request A } q 1 { request B }", "a.sproto", &error);
    ASSERT_TRUE(reordered);
    EXPECT_EQ(*one, *reordered);
}

struct ErrorCase {
    const char* name;
    const char* text;
    int line, column;
    const char* message;
};

TEST(SchemaCompilerTest, ErrorsNameFileLineAndColumn) {
    const ErrorCase cases[] = {
        {"unknown type", ".Person {\n  name 0 : strin\n}", 2, 12, "unknown type strin"},
        {"tag used twice", ".A {\n  x 0 : integer\n  y 0 : string\n}", 3, 5, "tag 0 of A is already used by x"},
        {"field defined twice", ".A {\n  x 0 : integer\n  x 1 : string\n}", 3, 3,
         "field x of A is defined twice (first at line 2)"},
        {"type defined twice", ".A { x 0 : integer }\n.A { y 1 : string }", 2, 2,
         "type A is defined twice (first at line 1)"},
        {"missing colon", ".A {\n  x 0 integer\n}", 2, 7, "expected ':' after the tag, found 'integer'"},
        {"end of file", ".A {\n  x 0 : integer\n", 3, 1, "expected a field name or '}', found the end of the file"},
        {"map key not a field", ".A { x 0 : *B(id) }\n.B { name 0 : string }", 1, 15,
         "the map key id is not a field of B"},
        {"map key not a value", ".A { x 0 : *B(c) }\n.B { c 0 : *string }", 1, 15,
         "the map key c of B must be a single built-in value"},
        {"pair map of three fields", ".A { m 0 : *B() }\n.B { k 0 : string  v 1 : string  w 2 : string }", 1, 15,
         "*B() needs a type of exactly two fields; B has 3"},
        {"map that is no array", ".A { m 0 : B(k) }\n.B { k 0 : string }", 1, 13, "a map is an array: write *B(...)"},
        {"parentheses on a string", ".A { s 0 : string(2) }", 1, 18,
         "only integer(N) and maps (*Type(key)) take parentheses"},
        {"decimal digits not a number", ".A { x 0 : integer(x) }", 1, 20,
         "expected the number of decimal digits, found 'x'"},
        {"decimal digits too many", ".A { x 0 : integer(19) }", 1, 20,
         "the number of decimal digits 19 is out of range (0 to 18)"},
        {"tag out of range", ".A { x 40000 : integer }", 1, 8, "the tag 40000 is out of range (0 to 32767)"},
        {"request twice", "foo 1 {\n  request A\n  request A\n}\n.A { x 0 : integer }", 3, 3,
         "protocol foo gives its request twice"},
        {"nil request", "foo 1 { request nil }", 1, 17, "a request cannot be nil: leave it out"},
        {"neither request nor response", "foo 1 { reply A }", 1, 9, "expected request or response, found reply"},
        {"protocol tag used twice", "a 1 {}\nb 1 {}", 2, 1, "protocol tag 1 is already used by a"},
        {"protocol defined twice", "a 1 {}\na 2 {}", 2, 1, "protocol a is defined twice (first at line 1)"},
        {"unknown request type", "a 1 {\n  request Nope\n}", 2, 11, "unknown type Nope"},
        {"built-in as a type name", ".string { x 0 : integer }", 1, 2,
         "string is a built-in type and cannot name a type"},
        {"dotted type name", ".A.B { x 0 : integer }", 1, 2, "a type name has no '.': A.B"},
        {"stray character", ".A { x 0 : integer; }", 1, 19, "unexpected character ';'"},
        {"columns count characters", "# é\n.A {\n\tnom 0 : string # ü\n\tâge 1 : integer\n}", 4, 2,
         "unexpected character 'â'"},
        {"number into a name", ".A { x 0x : integer }", 1, 8, "a number runs into a name"},
        {"nested type not visible outside", ".A { .In { x 0 : integer } }\n.B { i 0 : In }", 2, 12, "unknown type In"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        SchemaError error;
        EXPECT_FALSE(CompileSchema(c.text, "content/Proto/game.sproto", &error));
        EXPECT_EQ(error.message, c.message);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_EQ(error.Text(), "content/Proto/game.sproto:" + std::to_string(c.line) + ":" + std::to_string(c.column) +
                                    ": " + c.message);
    }
}

TEST(SchemaCompilerTest, TheLoaderRefusesBinariesThatBreakTheShapes) {
    // Hand-made group messages the compiler would never write.
    struct Case {
        const char* name;
        std::string binary;
        const char* error;
    };
    auto field = [](const std::string& name, int buildin, int tag) {
        StructBuilder f;
        f.Bytes(0, name);
        if (buildin >= 0) f.Integer(1, buildin);
        f.Integer(3, tag);
        return f.Finish();
    };
    auto type = [](const std::string& name, std::vector<std::string> fields) {
        StructBuilder t;
        t.Bytes(0, name);
        if (!fields.empty()) t.StructArray(1, fields);
        return t.Finish();
    };
    auto group = [](std::vector<std::string> types) {
        StructBuilder g;
        g.StructArray(0, types);
        return g.Finish();
    };
    StructBuilder badIndex;
    badIndex.Bytes(0, "x");
    badIndex.Integer(2, 9);
    badIndex.Integer(3, 0);
    const Case cases[] = {
        {"same tag twice", group({type("A", {field("x", 0, 1), field("y", 2, 1)})}), "type A: tag 1 used twice"},
        {"unknown built-in", group({type("A", {field("x", 7, 0)})}), "A.x: unknown built-in type"},
        {"bad type index", group({type("A", {badIndex.Finish()})}), "A.x: no such type index"},
        {"type twice", group({type("A", {}), type("A", {})}), "type A defined twice"},
        {"truncated", group({type("A", {field("x", 0, 0)})}).substr(0, 12), "truncated or malformed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(Schema::Load(c.binary, &why), nullptr);
        EXPECT_NE(why.find(c.error), std::string::npos) << why;
    }
}

}  // namespace
}  // namespace hearth::sproto
