// The configuration file: line parsing, duplicate keys, and the host's own keys.
#include <map>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "support/TestSupport.h"

namespace hearth {
namespace {

using Pairs = std::map<std::string, std::string>;

// Feeds literal configuration texts to the Config class and checks the map it builds and the flags
// it sets in AppConst. Set parses a text and replaces a process-wide map, which Get and Dict then
// read; Load does the same parse and then applies LOGGER, DEBUG and VERIFY. The map and the flags
// are static, so the shared base fixture resets them before and after each test.
class ConfigTest : public test::AppStateTest {};

struct ParseCase {
    const char* label;
    std::string text;
    Pairs expected;
};

// The tab case shows the order of steps: the line is trimmed before it is split at the first #, so
// the tab after KEY and the tab before va, which lie inside the line, stay.
TEST_F(ConfigTest, ParsesLinesIntoPairs) {
    const std::vector<ParseCase> cases = {
        {"line feeds", "ASSET#http://cdn/\nDATA#http://data/\n", {{"ASSET", "http://cdn/"}, {"DATA", "http://data/"}}},
        {"windows line ends",
         "ASSET#http://cdn/\r\nDATA#http://data/\r\n",
         {{"ASSET", "http://cdn/"}, {"DATA", "http://data/"}}},
        {"no final line end", "BUILD#12", {{"BUILD", "12"}}},
        {"key, space, #, space, address, trailing space",
         "ASSET # http://cdn.example.com/game/ \n",
         {{"ASSET", "http://cdn.example.com/game/"}}},
        {"spaces inside key and value are deleted", " A S SET#ht tp://x/ y \r\n", {{"ASSET", "http://x/y"}}},
        {"tabs at the ends are trimmed, inner tabs kept", "\tKEY\t#\tva\tl\t\r\n", {{"KEY\t", "\tva\tl"}}},
        {"two # separators: value is the text between them", "LOGGER#0#ignored#too\n", {{"LOGGER", "0"}}},
        {"lines without # and blank lines are ignored", "just a note\n\n   \r\nDEBUG#1\n", {{"DEBUG", "1"}}},
        {"empty value", "VERIFY#\n", {{"VERIFY", ""}}},
        {"empty text", "", {}},
    };
    // One text follows another with no reset, so an entry left over from the previous case would
    // break the comparison of the whole map.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        ASSERT_TRUE(Config::Set(c.text, &error)) << error;
        EXPECT_EQ(Config::Dict(), c.expected);
    }
}

TEST_F(ConfigTest, SetReplacesTheWholeMap) {
    ASSERT_TRUE(Config::Set("A#1\nB#2\n"));
    ASSERT_TRUE(Config::Set("C#3\n"));
    EXPECT_EQ(Config::Dict(), (Pairs{{"C", "3"}}));
    EXPECT_EQ(Config::Get("A"), "");
}

TEST_F(ConfigTest, GetOfAbsentKeyGivesEmptyOrTheDefault) {
    ASSERT_TRUE(Config::Set("PRESENT#yes\nEMPTY#\n"));
    EXPECT_EQ(Config::Get("PRESENT"), "yes");
    EXPECT_EQ(Config::Get("MISSING"), "");
    EXPECT_EQ(Config::Get("MISSING", "fallback"), "fallback");
    EXPECT_EQ(Config::Get("PRESENT", "fallback"), "yes");
    EXPECT_EQ(Config::Get("EMPTY", "fallback"), "");  // present, even though empty
}

TEST_F(ConfigTest, DuplicateKeyFailsNamingTheKeyAndKeepsNothing) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"same line twice", "ASSET#http://a/\nBUILD#3\nASSET#http://b/\n"},
        {"equal only after spaces and line ends are removed", "ASSET#http://a/\r\n AS SET #http://b/\n"},
    };
    for (const auto& [label, text] : cases) {
        SCOPED_TRACE(label);
        // An old entry is put in first, so the empty map below shows that a failed Set drops the
        // previous configuration too.
        ASSERT_TRUE(Config::Set("OLD#1"));
        test::LogCapture log;
        std::string error;
        EXPECT_FALSE(Config::Set(text, &error));
        // The key is reported in its cleaned form: " AS SET " in the second text becomes ASSET,
        // which is why it collides.
        EXPECT_NE(error.find("\"ASSET\""), std::string::npos) << error;
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "\"ASSET\""));
        EXPECT_TRUE(Config::Dict().empty()) << "a half-read configuration must not look loaded";
    }
}

struct FlagCase {
    const char* label;
    std::string text;
    bool logger, debug, verify;
};

// The defaults differ: logging stays on unless the value is exactly 0, while debug and verify stay
// off unless it is exactly 1.
TEST_F(ConfigTest, LoadAppliesTheHostKeys) {
    const std::vector<FlagCase> cases = {
        {"all absent", "ASSET#http://cdn/\n", true, false, false},
        {"LOGGER 0 turns logging off", "LOGGER#0\n", false, false, false},
        {"LOGGER 1", "LOGGER#1\n", true, false, false},
        {"LOGGER any other value keeps it on", "LOGGER#off\n", true, false, false},
        {"LOGGER empty keeps it on", "LOGGER#\n", true, false, false},
        {"DEBUG and VERIFY 1", "DEBUG#1\r\nVERIFY#1\r\n", true, true, true},
        {"DEBUG and VERIFY other than 1", "DEBUG#true\nVERIFY#2\n", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Start from the opposite of what is expected, so a value left unset shows.
        AppConst::IsLogger = !c.logger;
        AppConst::IsDebug = !c.debug;
        AppConst::IsVerify = !c.verify;
        ASSERT_TRUE(Config::Load(c.text));
        EXPECT_EQ(AppConst::IsLogger, c.logger);
        EXPECT_EQ(AppConst::IsDebug, c.debug);
        EXPECT_EQ(AppConst::IsVerify, c.verify);
    }
}

// VERIFY#1 stands before the repeated LOGGER, so flags set line by line would already be changed
// when the parse fails; they are applied only after the whole text is accepted.
TEST_F(ConfigTest, FailedLoadAppliesNothing) {
    test::LogCapture log;
    AppConst::IsLogger = true;
    EXPECT_FALSE(Config::Load("LOGGER#0\nVERIFY#1\nLOGGER#0\n"));
    EXPECT_TRUE(AppConst::IsLogger);
    EXPECT_FALSE(AppConst::IsVerify);
}

}  // namespace
}  // namespace hearth
