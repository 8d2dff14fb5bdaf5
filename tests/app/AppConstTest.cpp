// Build constants and the folders and addresses derived from the settings and configuration.
#include <cctype>

#include "AppTestSupport.h"

namespace hearth {
namespace {

using engine::AppFacts;

class AppConstTest : public test::AppStateTest {};

TEST_F(AppConstTest, BuildConstantsAndStartValues) {
    // Checked by the compiler, so a changed value stops the build instead of failing a run, and
    // all four must stay constant expressions.
    static_assert(AppConst::BundleMode && AppConst::CheckVersion);
    static_assert(AppConst::TimerInterval == 1 && AppConst::GameFrameRate == 60);
    EXPECT_STREQ(AppConst::FontName, "fonts_text.ab");
    EXPECT_STREQ(AppConst::VerionName, "version.txt");
    EXPECT_STREQ(AppConst::XVersionName, "xversion.txt");
    ASSERT_EQ(AppConst::KEY.size(), 33u);
    // The cast matters because isprint is undefined for a negative char; a failure prints the
    // character's code, as the character itself may not be visible.
    for (char ch : AppConst::KEY) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(ch))) << int(ch);
    // OS is assignable, and another test here sets it to "ios", so this check relies on each test
    // starting from fresh state.
    EXPECT_EQ(AppConst::OS, "android");
    EXPECT_TRUE(AppConst::IsLogger);
    EXPECT_EQ(AppConst::AppBuild, 0);
}

TEST_F(AppConstTest, FoldersFollowTheDeviceFoldersAndTheVersion) {
    AppFacts::Shared().SetWritableDataPath("/data/user/0/game/files");
    AppFacts::Shared().SetPackagedDataPath("jar:file:///app.apk!/assets");
    AppConst::AppVersion = "1.2.0";
    AppConst::ConfigURI = "http://config.example.com";

    // The version is part of the cache folder but not of the data folder, so a new version changes
    // the first path and leaves the second alone.
    EXPECT_EQ(AppConst::CachePath(), "/data/user/0/game/files/cache/1.2.0/");
    EXPECT_EQ(AppConst::DataPath(), "/data/user/0/game/files/data/");
    EXPECT_EQ(AppConst::AssetsPath(), "jar:file:///app.apk!/assets/ab/");
    EXPECT_EQ(AppConst::SettingPath(), "jar:file:///app.apk!/assets/Setting.xml");
    EXPECT_EQ(AppConst::ABZipPath(), "jar:file:///app.apk!/assets/ab.zip");
    // ConfigURI is given without a final "/" and the path supplies it.
    EXPECT_EQ(AppConst::ConfigPath(), "http://config.example.com/1.2.0/config.txt");

    // Each application version gets its own cache folder; the values are read afresh.
    AppConst::AppVersion = "1.3.0";
    EXPECT_EQ(AppConst::CachePath(), "/data/user/0/game/files/cache/1.3.0/");
    EXPECT_EQ(AppConst::ConfigPath(), "http://config.example.com/1.3.0/config.txt");
    AppFacts::Shared().SetWritableDataPath("/elsewhere");
    EXPECT_EQ(AppConst::CachePath(), "/elsewhere/cache/1.3.0/");
}

TEST_F(AppConstTest, ServerAddressesComeFromTheConfiguration) {
    struct Case {
        const char* label;
        std::string config;
        std::string bundles, data;
    };
    // ASSET is joined exactly as configured, so its value carries its own final "/". The first row
    // also shows that blanks around the key and the value are dropped.
    const std::vector<Case> cases = {
        {"DATA absent: ASSET + data/", "ASSET # http://cdn.example.com/game/ \n",
         "http://cdn.example.com/game/android/", "http://cdn.example.com/game/data/"},
        {"DATA present", "ASSET#http://cdn/\nDATA#http://files/\n", "http://cdn/android/", "http://files/"},
        {"DATA present but empty", "ASSET#http://cdn/\nDATA#\n", "http://cdn/android/", ""},
        {"nothing configured", "", "android/", "data/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each Set replaces the whole configuration: the last row expects "data/", which the empty
        // DATA of the row before would otherwise turn into "".
        ASSERT_TRUE(Config::Set(c.config));
        EXPECT_EQ(AppConst::AssetBundleURI(), c.bundles);
        EXPECT_EQ(AppConst::DataURI(), c.data);
    }
    ASSERT_TRUE(Config::Set("ASSET#http://cdn/\n"));
    AppConst::OS = "ios";
    EXPECT_EQ(AppConst::AssetBundleURI(), "http://cdn/ios/");
}

TEST_F(AppConstTest, Is32BitFromThePointerWidth) {
    EXPECT_TRUE(AppConst::Is32BitFor(4));
    EXPECT_FALSE(AppConst::Is32BitFor(8));
    // Must run before a profile is loaded, while the answer still comes from the running process.
    EXPECT_EQ(AppConst::Is32Bit(), sizeof(void*) == 4);
    // Loading 4 and then 8 proves the override on any build, since at least one of them differs
    // from the real pointer width.
    ASSERT_TRUE(AppFacts::Shared().LoadProfileText(R"({"pointerSize": 4})"));
    EXPECT_TRUE(AppConst::Is32Bit());
    ASSERT_TRUE(AppFacts::Shared().LoadProfileText(R"({"pointerSize": 8})"));
    EXPECT_FALSE(AppConst::Is32Bit());
}

}  // namespace
}  // namespace hearth
