// Every reader of outside JSON keeps the library's errors inside: a bad document gives the
// documented empty result and one error naming the document and the place, never an exception.
#include <gtest/gtest.h>

#include <functional>

#include "ArchiveKit.h"
#include "TestSupport.h"
#include "engine/AppFacts.h"
#include "engine/AssetBundle.h"
#include "engine/AssetBundleManifest.h"
#include "engine/InputScript.h"
#include "engine/Material.h"
#include "engine/NodeTemplate.h"

namespace hearth::assets_test {
namespace {

// A bundle with `index` as its bundle.json and one text entry.
std::string BundleWithIndex(const std::string& index) {
    // An index can name either file without dangling, so a refusal comes from the field under
    // test. The image need not decode, because these cases never get past the index.
    return test::LibzipArchive({{"bundle.json", index}, {"Config/a.txt", "text"}, {"UI/i.png", "not a png"}});
}

// Wraps an empty node in `depth` parents: Nested(1) is {"children": [{}]}, so the tree has depth +
// 1 levels.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"children": [)";
    text += "{}";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
}

// Each case hands one bad document to its reader and checks for an empty result and an error
// holding two fragments, one for the place and one for the cause.
TEST(ParserBoundary, BadDocumentsGiveNothingAndNameThePlace) {
    struct Case {
        const char* name;
        std::function<bool(std::string& error)> parse;  // true when it gave a result
        std::string where;                              // fragments of the one error
        std::string what;
    };
    // The text is captured by value, since the returned function runs long after the argument is
    // gone.
    auto tpl = [](std::string text) {
        return [text](std::string& error) { return engine::NodeTemplate::Parse("Far", text, &error) != nullptr; };
    };
    auto bundle = [](std::string index) {
        return [index](std::string& error) {
            return engine::AssetBundle::LoadFromMemory(BundleWithIndex(index), "index.ab", &error) != nullptr;
        };
    };
    // Two kinds of fault are mixed here. 1e400 exceeds the largest double (about 1.8e308), so the
    // JSON library itself rejects the text and there is no path to name. A wrong type or range is
    // found after parsing, so the error can give the place, such as /assets/0.
    const std::vector<Case> cases = {
        {"number past a double in a template", tpl(R"({"transform": {"position": [1e400, 0, 0]}})"), "template \"Far\"",
         "number overflow"},
        {"number past a double in a rect", tpl(R"({"rect": {"z": -1e999}})"), "template \"Far\"", "number overflow"},
        {"templates nested past the limit", tpl(Nested(engine::MAX_NODE_DEPTH + 2)), "template \"Far\"", "nest deeper"},
        {"readable not a boolean",
         bundle(R"({"assets": [{"path": "Config/a.txt", "type": "TextAsset", "readable": 1}]})"),
         "index.ab: bundle.json: at /assets/0", "readable"},
        {"pixels per unit not a number",
         bundle(
             R"({"assets": [{"path": "UI/i.png", "type": "Texture", "sprites": [{"name": "s", "rect": [0, 0, 1, 1], "pixelsPerUnit": "x"}]}]})"),
         "index.ab: bundle.json: at /assets/0", "pixelsPerUnit"},
        {"number past a double in an index",
         bundle(R"({"assets": [{"path": "Config/a.txt", "type": "TextAsset", "x": 1e400}]})"), "index.ab: bundle.json",
         "expected an object"},
        {"bundle manifest with a number list",
         [](std::string& error) {
             return engine::AssetBundleManifest::Parse(R"({"bundles": {"a.ab": [1]}})", &error) != nullptr;
         },
         "bundle manifest: at /bundles/a.ab", "bundle names"},
        {"material float past a double",
         [](std::string& error) {
             return engine::Material::Parse("M", R"({"floats": {"_A": 1e400}})", nullptr, &error) != nullptr;
         },
         "material \"M\"", "expected a JSON object"},
        {"input entry with a huge frame",
         [](std::string& error) {
             // 1e300 is a valid double, so the document parses; the refusal comes from the frame
             // number, which no integer type could hold.
             return engine::InputScript::Parse(R"({"events": [{"frame": 1e300, "type": "tap"}]})", "in.json", error)
                 .has_value();
         },
         "input in.json: at /events/0", "frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        std::string error;
        // Starts as true so that a parser which throws, and so never assigns it, fails the next
        // check too.
        bool gave = true;
        EXPECT_NO_THROW(gave = c.parse(error));
        EXPECT_FALSE(gave);
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

TEST(ParserBoundary, DeviceProfilesLogOneLineAndKeepTheFacts) {
    // The numbers sit on type limits: 1e400 is past a double, 18446744073709551615 is the largest
    // unsigned 64-bit value, and 9223372036854775808 is one past the largest signed one. The last
    // text is cut off in the middle of an array.
    const std::vector<std::string> bad = {R"({"screen": {"width": 1e400}})", R"({"pointerSize": 18446744073709551615})",
                                          R"({"screen": {"width": 9223372036854775808}})", "[1, 2"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        test::LogCapture log;
        // A separate object, so the shared facts that other tests read are not touched.
        engine::AppFacts facts;
        bool ok = true;
        EXPECT_NO_THROW(ok = facts.LoadProfileText(text, "phone.json"));
        EXPECT_FALSE(ok);
        // ASSERT, because the next line reads the first entry and needs it to exist.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].text.find("phone.json"), std::string::npos) << log.Lines()[0].text;
    }
}

}  // namespace
}  // namespace hearth::assets_test
