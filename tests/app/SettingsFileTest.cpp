// The packaged settings file: its "setting" elements and the required build number.
#include "AppTestSupport.h"
#include "app/SettingsFile.h"
#include "support/TestSupport.h"

namespace hearth {
namespace {

// Writes small XML texts to a temporary file, loads them through SettingsFile::Load, and checks
// the five AppConst values it fills. A good file sets all five; a bad one must return false,
// explain itself in the error text and the log, and leave the values alone. For that check SetOld
// plants marker values before the load and ExpectUntouched looks for them after it, so the two
// must be changed together.
class SettingsFileTest : public test::AppStateTest {
protected:
    // Reads the file from disk as the update controller does, then loads it.
    bool LoadFile(const std::string& xml, std::string* error = nullptr) {
        auto path = mDir.Write("Setting.xml", xml);
        std::string bytes = test::ReadFile(path);
        return SettingsFile::Load(bytes, error);
    }
    void ExpectUntouched() {
        EXPECT_EQ(AppConst::AppVersion, "old");
        EXPECT_EQ(AppConst::ConfigURI, "old");
        EXPECT_EQ(AppConst::AppID, "com.old");
        EXPECT_EQ(AppConst::AppChannel, "old");
        EXPECT_EQ(AppConst::AppBuild, 1);
    }
    void SetOld() {
        AppConst::AppVersion = "old";
        AppConst::ConfigURI = "old";
        AppConst::AppID = "com.old";
        AppConst::AppChannel = "old";
        AppConst::AppBuild = 1;
    }
    test::TempDir mDir;
};

TEST_F(SettingsFileTest, ValidFileSetsTheFiveValues) {
    ASSERT_TRUE(LoadFile(R"(<?xml version="1.0" encoding="utf-8"?>
<config>
  <note text="other elements are ignored"/>
  <setting version="1.2.0" server="http://config.example.com" appid="com.example.farm" channel="google"
           build="42" extra="ignored"/>
</config>)"));
    EXPECT_EQ(AppConst::AppVersion, "1.2.0");
    EXPECT_EQ(AppConst::ConfigURI, "http://config.example.com");
    EXPECT_EQ(AppConst::AppID, "com.example.farm");
    EXPECT_EQ(AppConst::AppChannel, "google");
    EXPECT_EQ(AppConst::AppBuild, 42);
}

// The second element sits inside a group, so elements are found at any depth, not just below the
// root. The last build, " 3 ", is read as 3: blanks around the number are allowed.
TEST_F(SettingsFileTest, LaterSettingElementsOverwriteEarlierOnesInDocumentOrder) {
    ASSERT_TRUE(LoadFile(R"(<root>
  <setting version="1.0.0" server="http://a" appid="com.a" channel="first" build="1"/>
  <group><setting version="2.0.0" server="http://b" appid="com.b" build="2"/></group>
  <setting version="3.0.0" server="http://c" build=" 3 "/>
</root>)"));
    EXPECT_EQ(AppConst::AppVersion, "3.0.0");
    EXPECT_EQ(AppConst::ConfigURI, "http://c");
    // A text attribute the last element lacks reads as empty, not as an earlier element's value.
    EXPECT_EQ(AppConst::AppID, "");
    EXPECT_EQ(AppConst::AppChannel, "");
    EXPECT_EQ(AppConst::AppBuild, 3);
}

// The setting element is the document root here, and a negative build is accepted. Only build is
// required, so the old text values are replaced by empty ones rather than kept.
TEST_F(SettingsFileTest, MissingTextAttributesAreEmpty) {
    SetOld();
    ASSERT_TRUE(LoadFile(R"(<setting build="-7"/>)"));
    EXPECT_EQ(AppConst::AppVersion, "");
    EXPECT_EQ(AppConst::ConfigURI, "");
    EXPECT_EQ(AppConst::AppID, "");
    EXPECT_EQ(AppConst::AppChannel, "");
    EXPECT_EQ(AppConst::AppBuild, -7);
    EXPECT_EQ(AppConst::CachePath(), "/cache//");  // empty concatenates like null did
}

TEST_F(SettingsFileTest, BadFilesFailAndChangeNothing) {
    struct Case {
        const char* label;
        std::string xml;
        // Part of the error text, enough to tell which check refused the file.
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"build missing", R"(<setting version="1.0" server="http://s" appid="a" channel="c"/>)", "no \"build\""},
        {"build not a number", R"(<setting version="1.0" build="abc"/>)", "not a decimal integer"},
        {"build fractional", R"(<setting version="1.0" build="1.5"/>)", "not a decimal integer"},
        {"build with trailing text", R"(<setting version="1.0" build="12a"/>)", "not a decimal integer"},
        {"build empty", R"(<setting version="1.0" build=""/>)", "not a decimal integer"},
        {"build beyond int", R"(<setting version="1.0" build="99999999999"/>)", "not a decimal integer"},
        {"a later element without build", R"(<r><setting version="1.0" build="5"/><setting version="2.0"/></r>)",
         "element 2"},
        {"not XML", "version=1.0\nbuild=3\n", "not an XML document"},
        {"unclosed element", "<setting build=\"3\">", "not an XML document"},
        {"empty file", "", "not an XML document"},
        {"no setting element", "<config><other build=\"3\"/></config>", "no \"setting\" element"},
        // Where in the file, by line, as an editor shows it.
        {"the line of an element without build",
         "<r>\n  <setting version=\"1.0\" build=\"5\"/>\n  <setting version=\"2.0\"/>\n</r>",
         "line 3: \"setting\" element 2 has no \"build\""},
        {"the line of a bad build", "<settings>\n\n<setting build=\"x\"/></settings>",
         "line 3: \"setting\" element 1:"},
        {"the line of an XML fault", "<settings>\n<setting build=\"3\"/>\n<setting build=\"3\" </settings>",
         "line 3: not an XML document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Planted again for each case, so a value changed by one failing case does not show up as
        // a failure of the next.
        SetOld();
        test::LogCapture log;
        std::string error;
        EXPECT_FALSE(LoadFile(c.xml, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The logged line is the returned error behind a fixed prefix, so the caller and the log
        // get the same reason.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Setting file: " + error));
        ExpectUntouched();
    }
}

}  // namespace
}  // namespace hearth
