#include <gtest/gtest.h>

#include "engine/AppFacts.h"
#include "support/TestSupport.h"

namespace hearth::engine {
namespace {

using test::LogCapture;
using test::TempDir;

void ExpectDefaultProfile(const AppFacts& facts) {
    EXPECT_EQ(facts.Platform(), "desktop");
    EXPECT_EQ(facts.Identifier(), "com.hearth.game");
    EXPECT_EQ(facts.SystemLanguage(), "English");
    EXPECT_EQ(facts.InternetReachability(), Reachability::ViaLocalAreaNetwork);
    EXPECT_EQ(facts.ScreenWidth(), 720);
    EXPECT_EQ(facts.ScreenHeight(), 1280);
    EXPECT_EQ(facts.PointerSize(), static_cast<int>(sizeof(void*)));
}

TEST(AppFactsTest, DefaultsAndResetOfTheSharedInstance) {
    AppFacts& shared = AppFacts::Shared();
    ASSERT_TRUE(shared.LoadProfileText(R"({"platform": "android", "pointerSize": 4})"));
    shared.SetWritableDataPath("/data");
    shared.SetPackagedDataPath("file:///pkg");
    shared.SetTargetFrameRate(30);
    shared.SetSleepTimeout(AppFacts::NEVER_SLEEP);

    shared.Reset();
    ExpectDefaultProfile(shared);
    EXPECT_EQ(shared.WritableDataPath(), "");
    EXPECT_EQ(shared.PackagedDataPath(), "");
    EXPECT_EQ(shared.TargetFrameRate(), 60);
    EXPECT_EQ(shared.SleepTimeout(), -2);
    EXPECT_EQ(AppFacts::NEVER_SLEEP, -1);
}

TEST(AppFactsTest, FullProfileFileSetsEveryFact) {
    TempDir dir;
    auto path = dir.Write("phone.json", R"({
        "platform": "android",
        "identifier": "com.example.farm",
        "systemLanguage": "ChineseTraditional",
        "reachability": "carrier",
        "screen": {"width": 1080, "height": 2340},
        "pointerSize": 4,
        "notes": "keys of other layers are ignored"
    })");
    AppFacts facts;
    facts.SetWritableDataPath("/data");
    ASSERT_TRUE(facts.LoadProfile(path.string()));
    EXPECT_EQ(facts.Platform(), "android");
    EXPECT_EQ(facts.Identifier(), "com.example.farm");
    EXPECT_EQ(facts.SystemLanguage(), "ChineseTraditional");
    EXPECT_EQ(facts.InternetReachability(), Reachability::ViaCarrier);
    EXPECT_EQ(facts.ScreenWidth(), 1080);
    EXPECT_EQ(facts.ScreenHeight(), 2340);
    EXPECT_EQ(facts.PointerSize(), 4);
    EXPECT_EQ(facts.WritableDataPath(), "/data");  // not a profile fact

    // A later, sparser profile does not inherit from the earlier one.
    ASSERT_TRUE(facts.LoadProfileText(R"({"screen": {"height": 1600}})"));
    EXPECT_EQ(facts.Platform(), "desktop");
    EXPECT_EQ(facts.ScreenWidth(), 720);
    EXPECT_EQ(facts.ScreenHeight(), 1600);
}

TEST(AppFactsTest, ReachabilityNames) {
    const std::pair<const char*, Reachability> cases[] = {
        {"none", Reachability::NotReachable},
        {"carrier", Reachability::ViaCarrier},
        {"wifi", Reachability::ViaLocalAreaNetwork},
    };
    for (auto& [name, expected] : cases) {
        AppFacts facts;
        ASSERT_TRUE(facts.LoadProfileText(std::string(R"({"reachability": ")") + name + "\"}")) << name;
        EXPECT_EQ(facts.InternetReachability(), expected) << name;
    }
}

TEST(AppFactsTest, UnreadableProfileFileIsNamed) {
    LogCapture log;
    TempDir dir;
    const std::string missing = (dir.Path() / "nope.json").string();
    AppFacts facts;
    EXPECT_FALSE(facts.LoadProfile(missing));
    EXPECT_TRUE(log.Contains(LogLevel::Error, missing));

    auto broken = dir.Write("broken.json", R"({"platform": "android",)");
    EXPECT_FALSE(facts.LoadProfile(broken.string()));
    EXPECT_TRUE(log.Contains(LogLevel::Error, broken.string()));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "malformed JSON"));
    ExpectDefaultProfile(facts);
}

TEST(AppFactsTest, BadProfilesChangeNothing) {
    // Every case also carries valid keys: none of them may leak in when the profile is refused.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"platform": "android", "identifier": "com.x")", "malformed JSON"},
        {R"(["android"])", "object"},
        {R"({"platform": 3})", "\"platform\""},
        {R"({"platform": "android", "identifier": null})", "\"identifier\""},
        {R"({"platform": "android", "systemLanguage": ["English"]})", "\"systemLanguage\""},
        {R"({"platform": "android", "reachability": "lte"})", "\"lte\""},
        {R"({"platform": "android", "reachability": 2})", "\"reachability\""},
        {R"({"platform": "android", "screen": [1080, 2340]})", "\"screen\""},
        {R"({"platform": "android", "screen": {"width": "1080"}})", "screen.width"},
        {R"({"platform": "android", "screen": {"width": 1080, "height": 0}})", "screen.height"},
        {R"({"platform": "android", "screen": {"width": 1080.5}})", "screen.width"},
        {R"({"platform": "android", "pointerSize": 6})", "\"pointerSize\""},
        {R"({"platform": "android", "pointerSize": "4"})", "\"pointerSize\""},
    };
    for (auto& [text, fragment] : cases) {
        LogCapture log;
        AppFacts facts;
        EXPECT_FALSE(facts.LoadProfileText(text, "phone.json")) << text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "phone.json")) << text;
        EXPECT_TRUE(log.Contains(LogLevel::Error, fragment)) << text << " -> " << ::testing::PrintToString(log.Texts());
        ExpectDefaultProfile(facts);
    }
}

}  // namespace
}  // namespace hearth::engine
