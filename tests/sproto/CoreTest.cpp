// sproto.core in a real LuaJIT state: the format's published byte examples both ways, zero
// packing, compatibility (unknown tags), untrusted input, encode errors, maps and the other
// field shapes, and the function table of docs/lua.md.
#include <string>
#include <vector>

#include "SprotoFixture.h"

namespace hearth::sproto_test {
namespace {

// One message in three forms: schema type, Lua constructor and expected bytes. The bytes are
// little-endian: a 16-bit entry count, the 16-bit entries, then the data parts, each behind a
// 32-bit length. An even entry v above zero holds the value v / 2 - 1, zero points to the next
// data part, and an odd v skips (v + 1) / 2 tags. In the first example 1c 00 is 28, so age is 28 /
// 2 - 1 = 13, and 02 00 is false.
struct ExampleCase {
    const char* name;
    const char* type;
    const char* table;  // Lua constructor
    const char* bytes;  // the published encoding
};

// The examples of the format's documentation, byte for byte.
const ExampleCase EXAMPLES[] = {
    {"simple struct", "Person", "{ name = 'Alice', age = 13, marital = false }",
     "03 00 00 00 1c 00 02 00 05 00 00 00 41 6c 69 63 65"},
    {"struct array", "Person",
     "{ name = 'Bob', age = 40, children = { { name = 'Alice', age = 13 }, { name = 'Carol', age = 5 } } }",
     "04 00 00 00 52 00 01 00 00 00 03 00 00 00 42 6f 62 26 00 00 00 "
     "0f 00 00 00 02 00 00 00 1c 00 05 00 00 00 41 6c 69 63 65 "
     "0f 00 00 00 02 00 00 00 0c 00 05 00 00 00 43 61 72 6f 6c"},
    {"integer array", "Data", "{ numbers = { 1, 2, 3, 4, 5 } }",
     "01 00 00 00 15 00 00 00 04 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00"},
    {"64-bit integer array", "Data", "{ numbers = { 4294967297, 4294967298, 4294967299 } }",
     "01 00 00 00 19 00 00 00 08 01 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 03 00 00 00 01 00 00 00"},
    {"boolean array", "Data", "{ bools = { false, true, false } }", "02 00 01 00 00 00 03 00 00 00 00 01 00"},
    {"32- and 64-bit integers", "Data", "{ number = 100000, bignumber = -10000000000 }",
     "03 00 03 00 00 00 00 00 04 00 00 00 a0 86 01 00 08 00 00 00 00 1c f4 ab fd ff ff ff"},
    {"doubles", "Data", "{ double = 0.01171875, doubles = { 0.01171875, 23, 4 } }",
     "03 00 07 00 00 00 00 00 08 00 00 00 00 00 00 00 00 00 88 3f 19 00 00 00 08 "
     "00 00 00 00 00 00 88 3f 00 00 00 00 00 00 37 40 00 00 00 00 00 00 10 40"},
    {"fixed-point decimal", "Data", "{ fpn = 1.82 }", "02 00 0b 00 6e 01"},
};

// Both directions are checked against literal bytes, so an encoder and a decoder that share a
// mistake cannot pass by agreeing with each other.
TEST_F(SprotoTest, PublishedExamplesEncodeToTheirBytesAndDecodeBack) {
    UseSchema(EXAMPLE_SCHEMA);
    for (const ExampleCase& c : EXAMPLES) {
        SCOPED_TRACE(c.name);
        // value, bytes, back and used are Lua globals because each Run or Eval is a separate
        // chunk, and locals would not reach the next one.
        Run(std::string("value = ") + c.table + " bytes = unhex('" + c.bytes + "')");
        EXPECT_EQ(Eval("hex(core.encode(T('" + std::string(c.type) + "'), value))"), c.bytes);
        Run("back, used = core.decode(T('" + std::string(c.type) + "'), bytes)");
        EXPECT_EQ(Eval("same(back, value)"), "true");
        // The second result of decode is the number of bytes it consumed. Here the message fills
        // the string, so the two must match.
        EXPECT_EQ(Eval("used == #bytes"), "true");
    }
}

// Packing works on words of eight bytes. A tag byte has bit i set when byte i is not zero, and the
// nonzero bytes follow it: 08 00 00 00 03 00 02 00 has them at 0, 4 and 6, so its tag is 1 + 16 +
// 64 = 0x51. Dense words go out raw after ff and a byte holding the number of words less one, so
// ff 03 announces four.
TEST_F(SprotoTest, PackingFollowsThePublishedExamples) {
    std::string dense, denseRun = "ff 03";  // 30 dense bytes: one run of four words, zero-padded
    for (int i = 0; i < 30; ++i) {
        dense += i ? " 8a" : "8a";
        denseRun += " 8a";
    }
    denseRun += " 00 00";
    // unpackedAgain differs from unpacked when the input is not a multiple of eight bytes: packing
    // pads the last word with zeros and keeps no length, so 30 bytes come back as 32.
    struct Case {
        const char* name;
        std::string unpacked, packed, unpackedAgain;
    };
    const Case cases[] = {
        {"sparse words", "08 00 00 00 03 00 02 00 19 00 00 00 aa 01 00 00", "51 08 03 02 31 19 aa 01",
         "08 00 00 00 03 00 02 00 19 00 00 00 aa 01 00 00"},
        {"dense run", dense, denseRun, dense + " 00 00"},
        {"zero words", "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00", "00 00",
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Eval("hex(core.pack(unhex('" + c.unpacked + "')))"), c.packed);
        EXPECT_EQ(Eval("hex(core.unpack(unhex('" + c.packed + "')))"), c.unpackedAgain);
    }
    // A run never swallows a sparse word, and runs stop at 256 words.
    Run("long = string.rep('\\138', 8 * 300) .. '\\1'");
    // The 300 dense words exceed one run, so the first must be full: its count byte ff stands for
    // 256 words, and the other 44 need a further run.
    EXPECT_EQ(Eval("hex(core.pack(long):sub(1, 2))"), "ff ff");
    // The input is 8 * 300 + 1 = 2401 bytes, which pads to 2408, hence the seven zeros.
    EXPECT_EQ(Eval("core.unpack(core.pack(long)) == long .. string.rep('\\0', 7)"), "true");
}

// The zero padding from packing lies behind the struct, where decode ignores it: the first example
// has 17 bytes and unpacks to 24. So this test compares the tables and leaves the consumed length
// alone.
TEST_F(SprotoTest, PackedMessagesRoundTripAndTruncatedOnesAreRejected) {
    UseSchema(EXAMPLE_SCHEMA);
    for (const ExampleCase& c : EXAMPLES) {
        SCOPED_TRACE(c.name);
        Run(std::string("value = ") + c.table);
        Run("packed = core.pack(core.encode(T('" + std::string(c.type) + "'), value))");
        EXPECT_EQ(Eval("same(core.decode(T('" + std::string(c.type) + "'), core.unpack(packed)), value)"), "true");
    }
    // Each string stops short of what its tag promises: ff lacks the run count, ff 03 wants 32 raw
    // bytes and gets 2, 51 wants three bytes and gets one, 03 wants two and gets one, and ff 00
    // wants eight and gets six.
    for (const char* bad : {"ff", "ff 03 8a 8a", "51 08", "03 01", "ff 00 01 02 03 04 05 06"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(ErrorOf(std::string("core.unpack(unhex('") + bad + "'))").find("malformed packed message"),
                  std::string::npos);
    }
}

TEST_F(SprotoTest, UnknownTagsAreSkippedBothWays) {
    // A newer peer adds fields of every shape; an older one must read past them, and the other
    // way round the newer one simply misses them.
    UseSchema(R"(
        .Old { id 0 : integer  name 5 : string }
        .Extra { x 0 : integer }
        .New { id 0 : integer  score 1 : integer  tags 2 : *string  extra 3 : Extra  ratio 4 : double
               name 5 : string  big 9 : integer  flag 40 : boolean }
    )");
    // Together these fields cover inline values, numbers in data parts, strings, an array, a
    // nested struct and tag gaps. big has tag 9 and flag tag 40, so an odd entry of 59 jumps the
    // 30 tags between them.
    Run("full = { id = 7, score = 100000, tags = { 'a', 'b' }, extra = { x = 1 }, ratio = 0.5, name = 'n', "
        "big = 5000000000, flag = true }");
    Run("bytes = core.encode(T'New', full)");
    Run("old, used = core.decode(T'Old', bytes)");
    EXPECT_EQ(Eval("same(old, { id = 7, name = 'n' })"), "true");
    // The last field of Old is tag 5, yet its decoder must still walk over the data part of big,
    // or used would fall short of the end.
    EXPECT_EQ(Eval("used == #bytes"), "true");
    EXPECT_EQ(Eval("same(core.decode(T'New', core.encode(T'Old', { id = 1, name = 'x' })), { id = 1, name = 'x' })"),
              "true");
    // Bytes after the struct are the caller's: decode says where it ended.
    EXPECT_EQ(Eval("select(2, core.decode(T'Old', bytes .. 'tail')) == #bytes"), "true");
}

TEST_F(SprotoTest, TruncatedAndMalformedInputIsALuaError) {
    UseSchema(EXAMPLE_SCHEMA);
    // Every proper prefix of a message lacks bytes its entries announce.
    for (const ExampleCase& c : EXAMPLES) {
        SCOPED_TRACE(c.name);
        Run(std::string("bytes = unhex('") + c.bytes + "')");
        // The loop returns the length of the first prefix that decodes, so a failure shows at
        // which byte a bounds check did not fire. n starts at 0, which covers the empty string.
        EXPECT_EQ(Eval("(function() for n = 0, #bytes - 1 do "
                       "  if pcall(core.decode, T('" +
                       std::string(c.type) +
                       "'), bytes:sub(1, n)) then return n end "
                       "end return 'all rejected' end)()"),
                  "all rejected");
    }
    struct Bad {
        const char* type;
        const char* bytes;
        const char* error;
    };
    // The rows that begin 04 00 05 00 hinge on tag numbers: in Person, entry 05 00 skips three
    // tags and lands on children, tag 3. With an array length of 4, the item length 1 uses up the
    // array and leaves no byte for the item. In the next row the item, 00 00, is a valid empty
    // struct, and the failure comes from the later entries, which have no data parts.
    const Bad cases[] = {
        {"Data", "04 00 00 00 00 00 00 00", "Data: truncated or malformed"},             // data items missing
        {"Data", "01 00 00 00 ff ff ff 7f 00", "Data: truncated or malformed"},          // a 2 GiB length
        {"Data", "03 00 03 00 00 00 00 00 03 00 00 00 01 02 03 00", "neither 4 nor 8"},  // 3-byte integer
        {"Data", "01 00 00 00 03 00 00 00 05 01 00", "bad element size"},                // integer width 5
        {"Data", "01 00 00 00 04 00 00 00 04 01 00 00", "truncated number array"},       // 3 of 4 bytes
        {"Data", "02 00 07 00 00 00 04 00 00 00 00 00 00 00", "a double that is not 8 bytes"},
        {"Data", "01 00 04 00", "an array given as an inline value"},
        {"Person", "01 00 04 00", "a string given as an inline value"},
        {"Person", "04 00 05 00 00 00 00 00 00 00 00 00", "truncated or malformed"},
        {"Person", "04 00 05 00 00 00 00 00 00 00 04 00 00 00 01 00 00 00", "truncated array item"},
        {"Person", "04 00 05 00 00 00 00 00 00 00 06 00 00 00 02 00 00 00 00 00", "Person: truncated or malformed"},
        {"Person", "", "Person: truncated or malformed"},
        {"Person", "00", "Person: truncated or malformed"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string error = ErrorOf(std::string("core.decode(T'") + c.type + "', unhex('" + c.bytes + "'))");
        // Both parts matter: the prefix tells which direction failed, the fragment tells which
        // check.
        EXPECT_NE(error.find("sproto decode: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A chain of nested structs deeper than the decoder follows is refused, not a stack overflow.
    Run(R"(
        local function u32(n)
          return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, math.floor(n / 16777216))
        end
        local m = core.encode(T'Person', { name = 'x' })
        for i = 1, 200 do  -- { children = { m } }
          local items = u32(#m) .. m
          m = '\2\0\5\0\0\0' .. u32(#items) .. items
        end
        deep = m
    )");
    // Each round of the loop adds 14 bytes: a six-byte header whose entry 5 skips to tag 3, the
    // array length and the item length. The message is therefore well formed and under 3 KB, and
    // its depth is what must be refused.
    EXPECT_NE(ErrorOf("core.decode(T'Person', deep)").find("nested too deeply"), std::string::npos);
}

TEST_F(SprotoTest, EncodeErrorsNameTheFieldAndLeaveTheCoreUsable) {
    UseSchema(EXAMPLE_SCHEMA);
    struct Bad {
        const char* type;
        const char* value;
        const char* error;
    };
    // Paths count array items from 1 as Lua does, so { age = true } in second place gives
    // children[2].age. The 0/0 row matters because NaN compares false with any bound: a range
    // check written as "too small or too large" would let it through.
    const Bad cases[] = {
        {"Person", "{ age = 'old' }", "sproto encode: Person.age: integer expected, got string"},
        {"Person", "{ age = 1.5 }", "Person.age: integer expected, got a number with a fraction"},
        {"Person", "{ age = 2^70 }", "Person.age: integer out of the 64-bit range"},
        {"Person", "{ age = 0/0 }", "Person.age: integer out of the 64-bit range"},
        {"Person", "{ name = {} }", "Person.name: string expected, got table"},
        {"Person", "{ marital = 1 }", "Person.marital: boolean expected, got number"},
        {"Person", "{ children = 'none' }", "Person.children: table expected for an array, got string"},
        {"Person", "{ children = { { name = 'a' }, { age = true } } }",
         "Person.children[2].age: integer expected, got boolean"},
        {"Data", "{ doubles = { 1, 'x' } }", "Data.doubles[2]: number expected, got string"},
        {"Data", "{ bools = { true, 0 } }", "Data.bools[2]: boolean expected, got number"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string error = ErrorOf(std::string("core.encode(T'") + c.type + "', " + c.value + ")");
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A table that holds itself ends in an error, not a crash.
    Run("loop = { name = 'loop' } loop.children = { loop }");
    // loop is its own child, so the recursion has no natural end and the depth limit must stop it.
    EXPECT_NE(ErrorOf("core.encode(T'Person', loop)").find("nested too deeply"), std::string::npos);
    // Numbers are accepted where the format wants text, as text.
    EXPECT_EQ(Eval("core.decode(T'Person', core.encode(T'Person', { name = 12 })).name"), "12");
    // After all that the scratch buffer is free again: the next encode gives the right bytes.
    EXPECT_EQ(Eval("hex(core.encode(T'Person', { name = 'Alice', age = 13, marital = false }))"), EXAMPLES[0].bytes);
}

TEST_F(SprotoTest, EncodeReadsFieldsThroughMetamethodsEvenWhenTheyEncodeToo) {
    UseSchema(EXAMPLE_SCHEMA);
    // A proxy whose __index encodes another message mid-way: both results stay right.
    Run("inner = nil "
        "proxy = setmetatable({}, { __index = function(t, k) "
        "  if k == 'name' then inner = core.encode(T'Person', { name = 'Carol', age = 5 }) return 'Alice' end "
        "  if k == 'age' then return 13 end "
        "  if k == 'marital' then return false end end })");
    // The proxy's own table is empty, so raw reads would encode no fields at all. Through __index
    // it gives name, age and marital as in the first example and nil for children, so the expected
    // bytes are that example's.
    EXPECT_EQ(Eval("hex(core.encode(T'Person', proxy))"), EXAMPLES[0].bytes);
    // The nested call ran while the outer encode was under way. If both wrote to the same space,
    // this result or the outer one would be spoiled.
    EXPECT_EQ(Eval("same(core.decode(T'Person', inner), { name = 'Carol', age = 5 })"), "true");
    // An __index that fails: its error comes through, and encode works afterwards.
    Run("broken = setmetatable({}, { __index = function() error('no fields here') end })");
    // The Lua error leaves encode in mid-message, so whatever the call holds must be released on
    // that path too. Encoding the proxy afterwards checks this with a nested call as well.
    EXPECT_NE(ErrorOf("core.encode(T'Person', broken)").find("no fields here"), std::string::npos);
    EXPECT_EQ(Eval("hex(core.encode(T'Person', proxy))"), EXAMPLES[0].bytes);
}

TEST_F(SprotoTest, IntegersChooseTheirWidthAndDecimalsRound) {
    // integer(2) stores the value times 100 and integer(3) times 1000, in the same wire form as a
    // plain integer.
    UseSchema(".N { i 0 : integer  d 1 : integer(2)  list 2 : *integer(3) }");
    struct Case {
        const char* value;
        const char* bytes;
    };
    // An inline value v is stored as (v + 1) * 2 in 16 bits: 32766 gives 65534, or fe ff, while
    // 32767 would give 65536 and no longer fits. Negative numbers have no inline form. A data part
    // takes four bytes if the value fits a signed 32-bit integer and eight if not, which is why
    // -2147483649 switches. A non-empty number array starts with its element width: the list holds
    // 1 and -2 at width 4, so its length is 1 + 2 * 4 = 9.
    const Case cases[] = {
        {"{ i = 0 }", "01 00 02 00"},
        {"{ i = 32766 }", "01 00 fe ff"},                          // the largest inline value
        {"{ i = 32767 }", "01 00 00 00 04 00 00 00 ff 7f 00 00"},  // one more: data part
        {"{ i = -1 }", "01 00 00 00 04 00 00 00 ff ff ff ff"},
        {"{ i = 2147483647 }", "01 00 00 00 04 00 00 00 ff ff ff 7f"},
        {"{ i = -2147483649 }", "01 00 00 00 08 00 00 00 ff ff ff 7f ff ff ff ff"},
        {"{ d = -1.82 }", "02 00 01 00 00 00 04 00 00 00 4a ff ff ff"},  // -182, rounded, not truncated
        {"{ d = 0.125 }", "02 00 01 00 1c 00"},                          // 12.5 rounds to 13
        {"{ list = { 0.001, -0.002 } }", "02 00 03 00 00 00 09 00 00 00 04 01 00 00 00 fe ff ff ff"},
        {"{ list = {} }", "02 00 03 00 00 00 00 00 00 00"},  // an empty array is an empty item
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Eval(std::string("hex(core.encode(T'N', ") + c.value + "))"), c.bytes);
    }
    // -182 / 100 rounds to the same double as the literal -1.82, so an exact comparison is right
    // here; scaling by 0.01 would not guarantee that in general.
    EXPECT_EQ(Eval("core.decode(T'N', core.encode(T'N', { d = -1.82 })).d == -1.82"), "true");
    // An empty array must come back as an empty table, not as a missing field; the zero-length
    // item keeps the two apart.
    EXPECT_EQ(Eval("same(core.decode(T'N', core.encode(T'N', { list = {} })).list, {})"), "true");
    EXPECT_EQ(Eval("core.decode(T'N', core.encode(T'N', { i = -2147483649 })).i"), "-2147483649");
}

TEST_F(SprotoTest, MapsNestedTypesAndBinaryStrings) {
    // A field name in parentheses makes the array a Lua table indexed by that field, and the
    // entries keep the field. Empty parentheses, as in *Score(), take the first field as key and
    // the second as value, so { alice = 3 } travels as an entry with who = 'alice' and points = 3.
    UseSchema(R"(
        .Person {
            name 0 : string
            id 1 : integer
            .Phone { number 0 : string  kind 1 : integer }
            phone 2 : *Phone
            photo 3 : binary
            weight 4 : double
        }
        .Book {
            byId 0 : *Person(id)
            byName 1 : *Person(name)
            scores 2 : *Score()
            .Score { who 0 : string  points 1 : integer }
        }
    )");
    // byName.Alice and byId[10] are one Lua table here. The wire has no references, so its content
    // is written under both fields.
    Run("book = { byId = { [10] = { name = 'Alice', id = 10, phone = { { number = '123', kind = 1 } } }, "
        "                  [20] = { name = 'Bob', id = 20, photo = '\\0\\1\\0\\255', weight = 71.5 } }, "
        "         scores = { alice = 3, bob = 40000 } } "
        "book.byName = { Alice = book.byId[10] }");
    Run("back = core.decode(T'Book', core.encode(T'Book', book))");
    EXPECT_EQ(Eval("same(back, book)"), "true");
    // photo holds two zero bytes, so a length of 4 shows that the string is not cut at the first
    // one.
    EXPECT_EQ(Eval("#back.byId[20].photo"), "4");
    EXPECT_EQ(Eval("back.byId[10].phone[1].number"), "123");
    EXPECT_EQ(Eval("core.querytype(sp, 'Person.Phone') ~= nil"), "true");
    // A map entry must carry its key.
    EXPECT_NE(ErrorOf("core.encode(T'Book', { byId = { { name = 'nobody' } } })")
                  .find("Book.byId[1]: a map entry needs its key field"),
              std::string::npos);
    EXPECT_NE(ErrorOf("core.encode(T'Book', { byId = { 5 } })").find("table expected for a map entry, got number"),
              std::string::npos);
    // Decoding an entry without its key fails cleanly too (the bytes of a plain Person array).
    UseSchema(
        ".Person { name 0 : string  id 1 : integer } .List { people 0 : *Person } .Book { byId 0 : *Person(id) }");
    // List and Book both put an array of Person at tag 0, so their bytes have the same shape. The
    // key is known from the schema alone, and the decoder has to notice by itself that id is
    // absent.
    Run("bytes = core.encode(T'List', { people = { { name = 'x' } } })");
    EXPECT_NE(ErrorOf("core.decode(T'Book', bytes)").find("a map entry without its key"), std::string::npos);
}

TEST_F(SprotoTest, CoreFunctionsHoldToTheDocumentedShapes) {
    // The protocols differ in what they declare: login has a request and a response, ping an
    // explicit nil response and no request, notify a request and no response.
    UseSchema(R"(
        .package { type 0 : integer  session 1 : integer }
        .Person { name 0 : string  age 1 : integer  friends 2 : *string  home 3 : Address  rate 4 : double
                  ok 5 : boolean  money 6 : integer(2) }
        .Address { city 0 : string }
        login 1 { request Person  response { ok 0 : boolean } }
        ping 2 { response nil }
        notify 3 { request { text 0 : string } }
    )");
    // print must be replaced before the shapes run, since one row calls dumpproto. Each print
    // overwrites captured, so the text checks further down need the whole dump to arrive in one
    // call.
    Run("captured = nil print = function(s) captured = s end");  // dumpproto writes through print
    struct Shape {
        const char* call;
        // An empty string means no results at all, which is not the same as a single nil.
        const char* results;  // the types of the results, in order
    };
    // The rows run in order and share state: saveproto fills slot 0 before loadproto reads it. The
    // deleteproto row builds a schema of its own, so that sp stays usable afterwards. In the
    // protocol rows nil stands for an undeclared request or response, while ping gives a userdata
    // as third result, which tells an explicitly empty answer from none.
    const Shape shapes[] = {
        {"core.newproto(schema_binary)", "userdata"},
        {"core.newproto('junk')", "nil string"},
        {"core.querytype(sp, 'Person')", "userdata"},
        {"core.querytype(sp, 'Nobody')", ""},
        {"core.encode(T'Person', { name = 'a' })", "string"},
        {"core.decode(T'Person', core.encode(T'Person', { name = 'a' }))", "table number"},
        {"core.decode(T'Person', core.encode(T'Person', {}), {})", "table number"},
        {"core.pack('abc')", "string"},
        {"core.unpack(core.pack('abc'))", "string"},
        {"core.protocol(sp, 'login')", "number userdata userdata"},
        {"core.protocol(sp, 1)", "string userdata userdata"},
        {"core.protocol(sp, 'ping')", "number nil userdata"},
        {"core.protocol(sp, 'notify')", "number userdata nil"},
        {"core.protocol(sp, 'nothing')", ""},
        {"core.protocol(sp, 99)", ""},
        {"core.saveproto(sp, 0)", ""},
        {"core.loadproto(0)", "userdata"},
        {"core.default(T'Person')", "table"},
        {"core.dumpproto(sp)", ""},
        {"core.deleteproto(core.newproto(schema_binary))", ""},
        // The empty answer of "response nil": nothing to encode, decode or default.
        {"core.encode(select(3, core.protocol(sp, 'ping')), {})", "string"},
        {"core.decode(select(3, core.protocol(sp, 'ping')), '')", ""},
        {"core.default(select(3, core.protocol(sp, 'ping')))", ""},
    };
    // select('#', ...) counts trailing nils, which the length of a table could lose. The extra
    // parentheses cut select to one value.
    Run("function shape(...) local t = {} for i = 1, select('#', ...) do t[i] = type((select(i, ...))) end "
        "return table.concat(t, ' ') end");
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.call);
        EXPECT_EQ(Eval(std::string("shape(") + s.call + ")"), s.results);
    }
    EXPECT_EQ(Eval("(core.protocol(sp, 1))"), "login");
    EXPECT_EQ(Eval("(core.protocol(sp, 'login'))"), "1");
    // The empty answer encodes to zero bytes, unlike a struct without fields, which still has its
    // two-byte entry count.
    EXPECT_EQ(Eval("core.encode(select(3, core.protocol(sp, 'ping')), {})"), "");
    EXPECT_EQ(Eval("select(2, core.newproto('junk'))"), "sproto: not a schema binary: truncated or malformed");
    // A struct field is not expanded in the defaults: home carries its type name in __type and no
    // city.
    EXPECT_EQ(Eval("same(core.default(T'Person'), { name = '', age = 0, friends = {}, home = { __type = 'Address' }, "
                   "rate = 0, "
                   "ok = false, money = 0 })"),
              "true");
    // decode fills the table it is given and returns it.
    EXPECT_EQ(Eval("(function() local t = { keep = 1 } local r = core.decode(T'Person', core.encode(T'Person', { age = "
                   "3 }), t) "
                   "return r == t and t.age == 3 and t.keep == 1 end)()"),
              "true");
    EXPECT_NE(Eval("captured"), "nil");
    EXPECT_NE(Eval("captured:find('login 1 {', 1, true)"), "nil");
    // The last argument of find turns Lua patterns off; otherwise the parentheses in integer(2)
    // would be a capture and the text would not match.
    EXPECT_NE(Eval("captured:find('money 6 : integer(2)', 1, true)"), "nil");
    // Wrong handles are argument errors, never a crash.
    EXPECT_NE(ErrorOf("core.encode(sp, {})").find("sproto type expected"), std::string::npos);
    // io.stdout is a userdata too, so encode must check which kind it was given and not merely
    // that it is one.
    EXPECT_NE(ErrorOf("core.encode(io.stdout, {})").find("sproto type expected"), std::string::npos);
    EXPECT_NE(ErrorOf("core.querytype(T'Person', 'Person')").find("sproto object expected"), std::string::npos);
    EXPECT_NE(ErrorOf("core.decode(T'Person', 42)").find("the message must be a string"), std::string::npos);
    EXPECT_NE(ErrorOf("core.saveproto(sp, 16)").find("slot 16"), std::string::npos);
    // Saved slots outlive a Lua state, so this check relies on slot 3 being empty. HostTest.cpp
    // saves into slot 3 and clears the slots in its TearDown.
    EXPECT_NE(ErrorOf("core.loadproto(3)").find("no schema saved in slot 3"), std::string::npos);
    // A deleted schema refuses new lookups; the types already taken keep working.
    Run("sp2 = core.newproto(schema_binary) t2 = core.querytype(sp2, 'Person') core.deleteproto(sp2) collectgarbage()");
    EXPECT_NE(ErrorOf("core.querytype(sp2, 'Person')").find("deleted"), std::string::npos);
    // t2 must keep the schema data it needs alive on its own: sp2 has been deleted and a full
    // collection has run.
    EXPECT_EQ(Eval("core.decode(t2, core.encode(t2, { name = 'still' })).name"), "still");
    // The opener sets no global.
    EXPECT_EQ(Eval("rawget(_G, 'sproto')"), "nil");
}

TEST_F(SprotoTest, AnRpcRoundTripThroughTheCore) {
    // What the library's host/attach pair does, written out: a package header, then the body,
    // both packed; decode's second result splits them.
    UseSchema(R"(
        .package { type 0 : integer  session 1 : integer }
        add 1 { request { a 0 : integer  b 1 : integer }  response { sum 0 : integer } }
    )");
    // The header for tag 1 and session 7 is 02 00 04 00 10 00, so size is 6 and the body starts at
    // byte 7. The two structs are joined before packing; packed separately, padding would come
    // between them. Padding after the body is ignored, as decode stops where the struct ends. The
    // answer's header carries no type, so the client decodes with the resp it kept from the
    // request.
    Run(R"(
        local header = core.querytype(sp, 'package')
        local tag, req, resp = core.protocol(sp, 'add')
        local wire = core.pack(core.encode(header, { type = tag, session = 7 }) .. core.encode(req, { a = 2, b = 40 }))
        -- server side
        local bin = core.unpack(wire)
        local h, size = core.decode(header, bin)
        local name, sreq, sresp = core.protocol(sp, h.type)
        local args = core.decode(sreq, bin:sub(size + 1))
        local answer = core.pack(core.encode(header, { session = h.session }) .. core.encode(sresp, { sum = args.a + args.b }))
        -- client side
        bin = core.unpack(answer)
        local rh, rsize = core.decode(header, bin)
        result = { name = name, session = rh.session, sum = core.decode(resp, bin:sub(rsize + 1)).sum }
    )");
    EXPECT_EQ(Eval("same(result, { name = 'add', session = 7, sum = 42 })"), "true");
}

TEST_F(SprotoTest, TheSchemaBinaryIsTheDocumentedGroupMessage) {
    // The binary describes itself: decode it with the documented schema of schemas.
    sproto::SchemaError error;
    // The types are not in name order, and AddressBook uses Pair before its declaration, so the
    // result depends on sorting and on names being resolved across the whole text.
    auto game = sproto::CompileSchema(R"(
        .Person {
            name 0 : string
            id 1 : integer
            .PhoneNumber { number 0 : string  type 1 : integer }
            phone 3 : *PhoneNumber
            height 4 : integer(2)
            data 5 : binary
            weight 6 : double
        }
        .AddressBook { person 0 : *Person(id)  pairs 1 : *Pair() }
        .Pair { k 0 : string  v 1 : integer }
        foobar 1 { request Person  response { ok 0 : boolean } }
        ping 5 { response nil }
    )",
                                      "game.sproto", &error);
    ASSERT_TRUE(game) << error.Text();
    // The binary contains zero bytes, so it is pushed with its length and not as a C string.
    lua_pushlstring(L, game->data(), game->size());
    lua_setglobal(L, "game");
    UseSchema(R"(
        .type {
            .field {
                name 0 : string
                buildin 1 : integer
                type 2 : integer
                tag 3 : integer
                array 4 : boolean
                key 5 : integer
                map 6 : boolean
            }
            name 0 : string
            fields 1 : *field
        }
        .protocol { name 0 : string  tag 1 : integer  request 2 : integer  response 3 : integer  confirm 4 : boolean }
        .group { type 0 : *type  protocol 1 : *protocol }
    )");
    Run("g = core.decode(T'group', game)");
    // Types sorted by name; fields by tag; struct fields by type index, built-ins by code.
    EXPECT_EQ(Eval("(function() local t = {} for i, v in ipairs(g.type) do t[i] = v.name end return table.concat(t, "
                   "',') end)()"),
              "AddressBook,Pair,Person,Person.PhoneNumber,foobar.response");
    // The meaning of type depends on buildin. Without buildin it is a type index counted from
    // zero, so 3 is Person.PhoneNumber, which Lua sees as g.type[4]. For an integer it is the
    // decimal factor, 100 for integer(2), and for a string 1 marks binary. Properties that do not
    // apply are left out, not sent as 0 or false, so the expected tables omit them.
    EXPECT_EQ(Eval("same(g.type[3].fields, { "
                   "{ name = 'name', buildin = 2, tag = 0 }, { name = 'id', buildin = 0, tag = 1 }, "
                   "{ name = 'phone', type = 3, tag = 3, array = true }, { name = 'height', buildin = 0, type = 100, "
                   "tag = 4 }, "
                   "{ name = 'data', buildin = 2, type = 1, tag = 5 }, { name = 'weight', buildin = 3, tag = 6 } })"),
              "true");
    // key is the tag of the key field: 1 for id in Person, 0 for k in Pair. map = true separates
    // Pair(), whose entries collapse to key and value, from an array of structs that is merely
    // keyed.
    EXPECT_EQ(Eval("same(g.type[1].fields, { { name = 'person', type = 2, tag = 0, array = true, key = 1 }, "
                   "{ name = 'pairs', type = 1, tag = 1, array = true, key = 0, map = true } })"),
              "true");
    // The inline response block of foobar has become a type of its own, foobar.response, at index
    // 4. confirm records response nil, which has no type to point to.
    EXPECT_EQ(Eval("same(g.protocol, { { name = 'foobar', tag = 1, request = 2, response = 4 }, "
                   "{ name = 'ping', tag = 5, confirm = true } })"),
              "true");
}

TEST_F(SprotoTest, SavedSchemasOutliveTheLuaState) {
    UseSchema(EXAMPLE_SCHEMA);
    // The schema is deleted and collected before the state closes, so the saved one cannot depend
    // on sp.
    Run("core.saveproto(sp, 2) core.deleteproto(sp) sp = nil collectgarbage()");
    lua_close(L);  // the state that saved it is gone
    OpenState();
    // T looks types up through the global sp, so assigning the loaded schema to it is enough for
    // the next check.
    Run("sp = core.loadproto(2)");
    EXPECT_EQ(Eval("hex(core.encode(T'Person', { name = 'Alice', age = 13, marital = false }))"), EXAMPLES[0].bytes);
    // Saving into slot 2 must leave its neighbour empty.
    EXPECT_NE(ErrorOf("core.loadproto(1)").find("no schema saved in slot 1"), std::string::npos);
}

}  // namespace
}  // namespace hearth::sproto_test
