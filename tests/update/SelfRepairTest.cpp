// An install that repairs itself: cached files damaged after install, a manifest response wrong
// once, temporary files a killed process left. Real servers on 127.0.0.1, real bundles.
#include "UpdateFixture.h"

namespace hearth::update_test {
namespace {

using Kind = dev::FaultRule::Kind;

constexpr const char* MAIN = "fixture: main";

// The server has a newer Lua bundle than the package (its main prints "v2"), so lua64.ab is
// served from the cache folder, and a newer data file.
class CachedContent : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        const fs::path variant = tmp.Path() / "variant";
        fs::copy(std::string(HEARTH_FIXTURES) + "/update_game", variant, fs::copy_options::recursive);
        WriteFile((variant / "lua/main.lua").string(),
                  "function main()\n"
                  "    local f = io.open(AppConst.CachePath .. \"hello.txt\", \"rb\")\n"
                  "    print(\"fixture: main v2 \" .. (f and f:read(\"*a\") or \"missing\"))\n"
                  "    if f then f:close() end\n"
                  "end\n");
        pack::PackOptions options;
        options.gameDir = variant.string();
        options.outDir = (tmp.Path() / "variant-out").string();
        options.serverUrl = ServerUrl();
        std::ostringstream out, err;
        ASSERT_TRUE(pack::Pack(options, out, err)) << err.str();
        Publish("android", "version.txt", "lua64.ab", test::ReadFile(options.outDir / "server/android/lua64.ab"));
        Publish("data", "xversion.txt", "hello.txt", "hello v2, a longer text than the packaged one");
        Launch();
        ASSERT_TRUE(StepUntilLine("fixture: main v2 hello v2")) << ::testing::PrintToString(log);
        Shutdown();
    }
};

// Each damage is found at the next start, the file is fetched again and the game starts on whole
// content; nothing else is downloaded.
TEST_F(CachedContent, DamagedCachedFilesAreFetchedAgain) {
    struct Case {
        const char* name;
        const char* file;
        std::function<std::string(const std::string&)> damage;
        bool repairs;  // found only when it fails to open (a repair), not by its size at start
    };
    const std::vector<Case> cases = {
        {"bundle cut short", "lua64.ab", [](const std::string& b) { return b.substr(0, b.size() / 2); }, false},
        {"bundle overwritten, same size", "lua64.ab", [](const std::string& b) { return BinaryBytes(b.size()); }, true},
        {"data file cut short", "hello.txt", [](const std::string& b) { return b.substr(0, 3); }, false},
        {"data file grown", "hello.txt", [](const std::string& b) { return b + "tail"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = CacheDir() + c.file;
        const std::string whole = test::ReadFile(path);
        WriteFile(path, c.damage(whole));
        const std::size_t before = server.RequestCount(
            std::string("/server/") + (c.file == std::string("hello.txt") ? "data/" : "android/") + c.file);
        Launch();
        ASSERT_TRUE(StepUntilLine("fixture: main v2 hello v2")) << ::testing::PrintToString(log);
        EXPECT_EQ(test::ReadFile(path), whole);
        EXPECT_EQ(Count("Update file: "), 1) << ::testing::PrintToString(log);
        EXPECT_EQ(server.RequestCount(std::string("/server/") +
                                      (c.file == std::string("hello.txt") ? "data/" : "android/") + c.file) -
                      before,
                  1u);
        EXPECT_EQ(Has("Cached file is damaged: " + path), c.repairs) << ::testing::PrintToString(log);
        EXPECT_EQ(Has("Repair Game..."), c.repairs);
        if (!c.repairs) {
            EXPECT_TRUE(Has("is not the size its version file says"));
        }
        Shutdown();
    }
}

// A bundle that stays damaged (the server itself serves it broken) repairs once per launch, then
// the host stays up with the error logged instead of repairing in a loop.
TEST_F(CachedContent, RepairRunsOncePerLaunch) {
    const std::string broken = BinaryBytes(test::ReadFile(CacheDir() + "lua64.ab").size());
    WriteFile(CacheDir() + "lua64.ab", broken);
    Publish("android", "version.txt", "lua64.ab", broken);
    Launch();
    ASSERT_TRUE(StepUntil([&] { return Count("App Startup...") == 2; })) << ::testing::PrintToString(log);
    Steps(100);
    EXPECT_EQ(Count("Repair Game..."), 1);
    EXPECT_EQ(Count("App Startup..."), 2);
    EXPECT_TRUE(Has("(repaired once this launch already)"));
}

// One wrong manifest response (the right length, the wrong bytes): the file it names cannot be
// had, and after three failures in a row the manifests are fetched again and the update ends.
TEST_F(UpdateTest, ManifestWrongOnceIsFetchedAgainAfterThreeFailures) {
    Publish("android", "version.txt", "extra.ab", BinaryBytes(4096));
    // The first byte of the manifest is changed: its first name no longer exists on the server.
    server.SetFaults({{"/server/android/version.txt", Kind::WrongBytes, 0, 0, 0, 1}});
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    EXPECT_EQ(Count("times in a row: fetching the version files again"), 1) << ::testing::PrintToString(log);
    EXPECT_EQ(Count("check game version: "), 2);
    EXPECT_EQ(server.RequestCount("/server/android/version.txt"), 2u);
    EXPECT_LE(Count("Failed to load '"), 2 * GameManager::FAILURES_BEFORE_MANIFESTS);
    EXPECT_EQ(test::ReadFile(CacheDir() + "extra.ab"), BinaryBytes(4096));
    EXPECT_EQ(test::ReadFile(CacheDir() + "version.txt"), test::ReadFile(ServerDir() + "/android/version.txt"))
        << ::testing::PrintToString(log);
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(UpdateTest, StaleTemporaryFilesAreRemovedAtStart) {
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN));
    Shutdown();
    const std::vector<std::string> stale = {".download-0.tmp", ".download-1.tmp", "version.txt.tmp",
                                            "xversion.txt.tmp"};
    for (const std::string& name : stale) WriteFile(CacheDir() + name, "left by a killed process");
    WriteFile(CacheDir() + "keep.tmp", "not ours");
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(CacheDir() + name)) << name;
    EXPECT_TRUE(fs::exists(CacheDir() + "keep.tmp"));
    EXPECT_EQ(Count("Removed a stale temporary file: "), 4);
}

}  // namespace
}  // namespace hearth::update_test
