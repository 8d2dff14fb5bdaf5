// Version manifests: decoding, the width rule and the comparisons that pick the files to download.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/AppConst.h"
#include "engine/AppFacts.h"
#include "app/Util.h"
#include "support/TestSupport.h"
#include "update/GameManager.h"

namespace hearth {
namespace {

using engine::AppFacts;
using engine::LogLevel;
using test::LogCapture;
using test::TempDir;
using Dict = GameManager::VersionDict;
using Sizes = GameManager::SizeDict;
using Names = std::vector<std::string>;

template <class V>
std::vector<std::pair<std::string, V>> Entries(const OrderedMap<V>& map) {
    return {map.begin(), map.end()};
}

Dict Digests(std::vector<std::pair<std::string, std::string>> entries) {
    Dict dict;
    for (auto& [name, digest] : entries) dict.Add(name, digest);
    return dict;
}

TEST(DecodeVersionFile, Table) {
    using D = std::vector<std::pair<std::string, std::string>>;
    using S = std::vector<std::pair<std::string, std::uint64_t>>;
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        D digests;  // checked when ok
        S sizes;
    };
    const std::vector<Case> cases = {
        {"empty", "", true, {}, {}},
        {"manifest order, not name order",
         "z.ab|d1|10\na.ab|d2|20",
         true,
         {{"z.ab", "d1"}, {"a.ab", "d2"}},
         {{"z.ab", 10}, {"a.ab", 20}}},
        {"trailing line feed", "a|d|1\n", true, {{"a", "d"}}, {{"a", 1}}},
        {"carriage returns and spaces around the size",
         "a|d|1\r\nb|e| 2\t\r\n",
         true,
         {{"a", "d"}, {"b", "e"}},
         {{"a", 1}, {"b", 2}}},
        {"names and digests are not trimmed", " a |d \r|3", true, {{" a ", "d \r"}}, {{" a ", 3}}},
        {"no size field", "a|d\nb|e|5", true, {{"a", "d"}, {"b", "e"}}, {{"b", 5}}},
        {"single-field and empty lines add nothing", "junk\n\na|d|1\n\n", true, {{"a", "d"}}, {{"a", 1}}},
        {"further fields ignored", "a|d|7|x|y", true, {{"a", "d"}}, {{"a", 7}}},
        {"largest file size", "a|d|9223372036854775807", true, {{"a", "d"}}, {{"a", 9223372036854775807ull}}},
        {"same name twice", "a|d|1\nb|e|2\na|f|3", false, {}, {}},
        {"size not a number", "a|d|x", false, {}, {}},
        {"negative size", "a|d|-1", false, {}, {}},
        {"signed size", "a|d|+1", false, {}, {}},
        {"empty size", "a|d|", false, {}, {}},
        {"fractional size", "a|d|1.5", false, {}, {}},
        {"two numbers", "a|d|1 2", false, {}, {}},
        {"size beyond 64 bits", "a|d|18446744073709551616", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Dict dict;
        Sizes sizes;
        EXPECT_EQ(GameManager::DecodeVersionFile(c.text, dict, sizes), c.ok);
        if (c.ok) {
            EXPECT_EQ(Entries(dict), c.digests);
            EXPECT_EQ(Entries(sizes), c.sizes);
            EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Texts());
        } else {
            EXPECT_FALSE(log.Lines().empty());
        }
    }
}

TEST(DecodeVersionFile, DuplicateNameIsLoggedByName) {
    LogCapture log;
    Dict dict;
    Sizes sizes;
    EXPECT_FALSE(GameManager::DecodeVersionFile("lua64_a.ab|d|1\nlua64_a.ab|d|1", dict, sizes));
    EXPECT_TRUE(log.Contains("Same key name:lua64_a.ab"));
}

TEST(FilterAssetBundle, BothWidths) {
    struct Case {
        const char* name;
        bool skipped64;
        bool skipped32;
    };
    const std::vector<Case> cases = {
        {"luaconfig.ab", false, false},  {"lua64_game.ab", false, true},
        {"lua32_game.ab", true, false},  {"lua_common.ab", true, true},
        {"lua.ab", true, true},          {"luaconfig.ab.old", true, true},
        {"ui_main.ab", false, false},    {"Lua64_game.ab", false, false},
        {"data_lua32.ab", false, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GameManager::FilterAssetBundle(c.name, false), c.skipped64);
        EXPECT_EQ(GameManager::FilterAssetBundle(c.name, true), c.skipped32);
    }
}

// A cache folder of an application version under a temporary writable data folder, and the
// device width set through the device profile.
class CompareTest : public ::testing::Test {
protected:
    CompareTest() {
        AppFacts::Shared().Reset();
        AppFacts::Shared().SetWritableDataPath(mDir.Str());
        AppConst::AppVersion = "1.0.0";
    }
    ~CompareTest() override {
        AppFacts::Shared().Reset();
        AppConst::AppVersion.clear();
    }
    void SetWidth(int pointerBytes) {
        ASSERT_TRUE(AppFacts::Shared().LoadProfileText("{\"pointerSize\": " + std::to_string(pointerBytes) + "}"));
    }
    // Writes a file into the cache folder and returns its MD5.
    std::string Cache(const std::string& name, const std::string& content) {
        mDir.Write("cache/1.0.0/" + name, content);
        return Util::MD5(content);
    }

    TempDir mDir;
    LogCapture mLog;
};

TEST_F(CompareTest, GameContent) {
    const std::string heroDigest = Cache("hero.ab", "hero v2");
    Cache("ui.ab", "ui v0");        // older than the package, but the package is current
    Cache("stale.ab", "stale v1");  // differs from its digest, but the local manifest vouches for it
    Cache("old.ab", "old v1");
    Cache("orphan.ab", "kept");  // in no remote manifest: left alone
    const Dict remote = Digests({{"ui.ab", "P1"},
                                 {"map.ab", "R1"},
                                 {"hero.ab", heroDigest},
                                 {"stale.ab", "R2"},
                                 {"old.ab", "R3"},
                                 {"lua32_x.ab", "R4"},
                                 {"lua64_x.ab", "R5"},
                                 {"luaconfig.ab", "R6"},
                                 {"lua_misc.ab", "R7"},
                                 {"new.ab", "R8"}});
    const Dict assets = Digests({{"ui.ab", "P1"},
                                 {"map.ab", "P2"},
                                 {"hero.ab", "P3"},
                                 {"orphan.ab", "P4"},
                                 {"luaconfig.ab", "r6"}});  // digests compare case-sensitively
    const Dict local = Digests({{"ui.ab", "L1"}, {"stale.ab", "R2"}, {"old.ab", "L3"}, {"orphan.ab", "L4"}});

    struct Case {
        int pointerBytes;
        Names files;
        Names flagged;
    };
    const std::vector<Case> cases = {
        {8,
         {"earlier", "map.ab", "old.ab", "lua64_x.ab", "luaconfig.ab", "new.ab"},
         {"map.ab", "hero.ab", "stale.ab", "old.ab", "lua64_x.ab", "luaconfig.ab", "new.ab"}},
        {4,
         {"earlier", "map.ab", "old.ab", "lua32_x.ab", "luaconfig.ab", "new.ab"},
         {"map.ab", "hero.ab", "stale.ab", "old.ab", "lua32_x.ab", "luaconfig.ab", "new.ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointerBytes);
        SetWidth(c.pointerBytes);
        Names files = {"earlier"};  // appended to, never cleared
        Names flagged;
        EXPECT_TRUE(GameManager::CompareVersionFile(local, assets, remote, files,
                                                    [&](const std::string& name) { flagged.push_back(name); }));
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(flagged, c.flagged);
    }
    EXPECT_EQ(test::ReadFile(mDir.Path() / "cache/1.0.0/orphan.ab"), "kept");

    // Nothing remote, nothing to do.
    Names files, flagged;
    EXPECT_TRUE(GameManager::CompareVersionFile(local, assets, Dict{}, files,
                                                [&](const std::string& name) { flagged.push_back(name); }));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(flagged.empty());
    EXPECT_TRUE(mLog.Lines().empty()) << ::testing::PrintToString(mLog.Texts());
}

TEST_F(CompareTest, DataFiles) {
    SetWidth(8);
    const std::string aDigest = Cache("a.txt", "a v2");
    Cache("b.txt", "b v1");
    Cache("sub/c.txt", "c v1");
    const Dict remote =
        Digests({{"a.txt", aDigest}, {"b.txt", "R2"}, {"sub/c.txt", "R3"}, {"d.txt", "R4"}, {"lua_data.txt", "R5"}});
    const Dict local = Digests({{"b.txt", "R2"}, {"sub/c.txt", "old"}, {"d.txt", "R4"}});  // d.txt is not cached
    Names files;
    EXPECT_TRUE(GameManager::CompareDataVersionFile(local, remote, files));
    EXPECT_EQ(files, (Names{"sub/c.txt", "d.txt"}));
}

TEST_F(CompareTest, UnreadableCachedCopyStopsTheComparison) {
    SetWidth(8);
    mDir.Write("cache/1.0.0/bad.ab/inside", "a folder where a file should be");
    const Dict remote = Digests({{"bad.ab", "R1"}, {"later.ab", "R2"}});
    Names files;
    EXPECT_FALSE(GameManager::CompareVersionFile({}, {}, remote, files, {}));
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "md5file() fail, error:"));
    EXPECT_TRUE(files.empty());

    mLog.Clear();
    EXPECT_FALSE(GameManager::CompareDataVersionFile({}, remote, files));
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "md5file() fail, error:"));
}

}  // namespace
}  // namespace hearth
