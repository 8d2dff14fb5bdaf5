#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/Preferences.h"
#include "support/TestSupport.h"

namespace hearth::engine {
namespace {

using test::LogCapture;
using test::TempDir;
namespace fs = std::filesystem;

class PreferencesTest : public ::testing::Test {
protected:
    fs::path StorePath() const { return mDir.Path() / "data" / Preferences::FILE_NAME; }
    // A second store on the same folder sees only what reached the disk.
    Preferences Reopen() const {
        Preferences prefs;
        EXPECT_TRUE(prefs.Open((mDir.Path() / "data").string()));
        return prefs;
    }

    TempDir mDir;
    LogCapture mLog;
};

TEST_F(PreferencesTest, ValuesSurviveReopenAfterSave) {
    Preferences prefs;
    // The data folder does not exist yet on first run; Save creates it.
    ASSERT_TRUE(prefs.Open((mDir.Path() / "data").string()));
    EXPECT_EQ(prefs.FilePath(), StorePath().string());
    prefs.SetInt("level", std::numeric_limits<int>::min());
    prefs.SetInt("coins", std::numeric_limits<int>::max());
    prefs.SetFloat("volume", 0.1f);
    prefs.SetFloat("gain", std::numeric_limits<float>::infinity());
    prefs.SetFloat("bad", std::numeric_limits<float>::quiet_NaN());
    prefs.SetString("account", "ann \"the\" player\n名前");
    prefs.SetString("empty", "");
    prefs.SetString("a.b/c", "odd key");
    prefs.SetInt("gone", 1);
    prefs.DeleteKey("gone");
    ASSERT_TRUE(prefs.Save());

    Preferences again = Reopen();
    EXPECT_EQ(again.GetInt("level"), std::numeric_limits<int>::min());
    EXPECT_EQ(again.GetInt("coins"), std::numeric_limits<int>::max());
    EXPECT_EQ(again.GetFloat("volume"), 0.1f);  // bit for bit, not just close
    EXPECT_EQ(again.GetFloat("gain"), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(again.GetFloat("bad")));
    EXPECT_EQ(again.GetString("account"), "ann \"the\" player\n名前");
    EXPECT_TRUE(again.HasKey("empty"));
    EXPECT_EQ(again.GetString("a.b/c"), "odd key");
    EXPECT_FALSE(again.HasKey("gone"));
    EXPECT_FALSE(mLog.Contains(LogLevel::Error, ""));

    again.DeleteAll();
    ASSERT_TRUE(again.Save());
    EXPECT_FALSE(Reopen().HasKey("level"));
}

TEST_F(PreferencesTest, ChangesReachDiskOnlyOnSave) {
    Preferences prefs;
    ASSERT_TRUE(prefs.Open((mDir.Path() / "data").string()));
    prefs.SetInt("level", 3);
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(prefs.IsDirty());

    // Re-setting the same value is not a change; a new value is, and stays in memory until Save.
    prefs.SetInt("level", 3);
    EXPECT_FALSE(prefs.IsDirty());
    prefs.SetInt("level", 4);
    EXPECT_TRUE(prefs.IsDirty());
    EXPECT_EQ(Reopen().GetInt("level"), 3);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(Reopen().GetInt("level"), 4);
}

TEST_F(PreferencesTest, ReadsTheDocumentedFileFormat) {
    mDir.Write("data/prefs.json", R"({
        "int": {"level": 3},
        "float": {"volume": 0.5, "gain": "-inf"},
        "string": {"account": "ann"},
        "written-by": "a later version"
    })");
    Preferences prefs = Reopen();
    EXPECT_EQ(prefs.GetInt("level"), 3);
    EXPECT_EQ(prefs.GetFloat("volume"), 0.5f);
    EXPECT_EQ(prefs.GetFloat("gain"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(prefs.GetString("account"), "ann");
}

TEST_F(PreferencesTest, ReadingWithAnotherTypeGivesTheDefault) {
    Preferences prefs;
    ASSERT_TRUE(prefs.Open((mDir.Path() / "data").string()));
    prefs.SetInt("i", 3);
    prefs.SetFloat("f", 2.5f);
    prefs.SetString("s", "7");
    prefs.SetInt("replaced", 9);
    prefs.SetString("replaced", "now a string");
    ASSERT_TRUE(prefs.Save());

    const Preferences reopened = Reopen();
    for (const Preferences* store : {static_cast<const Preferences*>(&prefs), &reopened}) {
        EXPECT_EQ(store->GetFloat("i", -1.0f), -1.0f);
        EXPECT_EQ(store->GetString("i", "def"), "def");
        EXPECT_EQ(store->GetInt("f", -1), -1);
        EXPECT_EQ(store->GetString("f", "def"), "def");
        EXPECT_EQ(store->GetInt("s", -1), -1);  // no parsing of "7"
        EXPECT_EQ(store->GetFloat("s", -1.0f), -1.0f);
        EXPECT_EQ(store->GetInt("replaced", -1), -1);
        EXPECT_EQ(store->GetString("replaced"), "now a string");
        EXPECT_EQ(store->GetInt("absent"), 0);
    }
}

TEST_F(PreferencesTest, TornTempFileBesideTheStoreIsIgnoredAndReplaced) {
    {
        Preferences prefs;
        ASSERT_TRUE(prefs.Open((mDir.Path() / "data").string()));
        prefs.SetString("account", "ann");
        ASSERT_TRUE(prefs.Save());
    }
    // A crash in the middle of the next Save: the temp file is cut short, the store untouched.
    const fs::path temp = StorePath().string() + Preferences::TEMP_SUFFIX;
    mDir.Write("data/prefs.json.tmp", R"({"int": {"lev)");
    ASSERT_TRUE(fs::exists(temp));

    Preferences prefs = Reopen();
    EXPECT_EQ(prefs.GetString("account"), "ann");
    prefs.SetInt("level", 5);
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(fs::exists(temp));
    Preferences again = Reopen();
    EXPECT_EQ(again.GetString("account"), "ann");
    EXPECT_EQ(again.GetInt("level"), 5);
    EXPECT_FALSE(mLog.Contains(LogLevel::Error, ""));
}

struct CorruptCase {
    const char* name;
    std::string content;
};

class PreferencesCorruptTest : public PreferencesTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PreferencesCorruptTest, BecomesAnEmptyStoreThatTheNextSaveRepairs) {
    mDir.Write("data/prefs.json", GetParam().content);
    Preferences prefs;
    EXPECT_FALSE(prefs.Open((mDir.Path() / "data").string()));
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, StorePath().string())) << ::testing::PrintToString(mLog.Texts());
    EXPECT_FALSE(prefs.HasKey("level"));

    // Even with nothing changed, Save rewrites the bad file so it stops failing every start.
    ASSERT_TRUE(prefs.Save());
    mLog.Clear();
    EXPECT_FALSE(Reopen().HasKey("level"));
    prefs.SetInt("level", 2);
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(Reopen().GetInt("level"), 2);
    EXPECT_FALSE(mLog.Contains(LogLevel::Error, ""));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesCorruptTest,
    ::testing::Values(CorruptCase{"Truncated", R"({"int": {"level": 3}, "string": {"acc)"}, CorruptCase{"Empty", ""},
                      CorruptCase{"Garbage", std::string("\x00\xff\x13garbage", 10)},
                      CorruptCase{"TopLevelArray", R"([{"int": {"level": 3}}])"},
                      CorruptCase{"SectionNotObject", R"({"int": [3]})"},
                      CorruptCase{"IntAsString", R"({"int": {"level": "3"}})"},
                      CorruptCase{"IntAsFraction", R"({"int": {"level": 3.5}})"},
                      CorruptCase{"IntOutOfRange", R"({"int": {"level": 4294967296}})"},
                      CorruptCase{"FloatAsWord", R"({"int": {"level": 3}, "float": {"v": "loud"}})"},
                      CorruptCase{"StringAsNumber", R"({"int": {"level": 3}, "string": {"s": 1}})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferencesTest, SaveFailureIsReportedAndRetried) {
    Preferences unopened;
    unopened.SetInt("level", 1);
    EXPECT_FALSE(unopened.Save());
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, "no preferences file"));

    // The data folder's place is taken by a plain file, so nothing can be written under it.
    mDir.Write("blocked", "not a folder");
    Preferences prefs;
    ASSERT_TRUE(prefs.Open((mDir.Path() / "blocked").string()));
    prefs.SetInt("level", 1);
    mLog.Clear();
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(mLog.Contains(LogLevel::Error, (mDir.Path() / "blocked" / "prefs.json").string()));
    EXPECT_TRUE(prefs.IsDirty());

    fs::remove(mDir.Path() / "blocked");
    EXPECT_TRUE(prefs.Save());
    Preferences again;
    ASSERT_TRUE(again.Open((mDir.Path() / "blocked").string()));
    EXPECT_EQ(again.GetInt("level"), 1);
}

}  // namespace
}  // namespace hearth::engine
