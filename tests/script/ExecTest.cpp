// hearth exec: a Lua file in a headless host, its frames, its exit code, its errors. In-process
// through ScriptRunner, and end to end through the hearth executable when it has been built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "TestSupport.h"
#include "engine/BundleWriter.h"
#include "boot/ScriptRunner.h"

namespace hearth::script_test {

// One row of the table below. The name becomes the test's suffix, so GoogleTest accepts only
// letters, digits and underscores in it, and it must be unique.
struct ExecCase {
    const char* name;
    const char* script;
    long long frames;
    int exitCode;
};

class ExecRun : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExecRun, ExitCodeFollowsTheScript) {
    const ExecCase& c = GetParam();
    test::LogCapture log;
    test::TempDir dir;
    // Written into the same folder as the script, where the first row's require('helper') has to
    // find it: twice(21) gives 42.
    dir.Write("helper.lua", "return { twice = function(x) return 2 * x end }");
    ExecOptions options;
    options.script = dir.Write("game_test.lua", c.script).string();
    options.frames = c.frames;
    // A quarter is exact in binary, so four steps add up to exactly 1 and the t >= 1 test in the
    // Update row turns true on the fourth frame, not the fifth.
    options.fixedDt = 0.25;
    EXPECT_EQ(ScriptRunner::Run(options), c.exitCode) << testing::PrintToString(log.Texts());
}

// Rows with 0 frames take their result from the script body alone. The Update row quits with
// frameCount 4, far below its limit of 100, so the code shows when it stopped. In the late failure
// row the body loads cleanly, so the 1 can only come from Update.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ExecRun,
    ::testing::Values(
        ExecCase{"PassesWithoutFrames", "assert(require('helper').twice(21) == 42)", 0, 0},
        ExecCase{"QuitCodeIsTheExitCode", "Engine.Application.Quit(7)", 0, 7},
        ExecCase{"FailingAssertFails", "assert(1 == 2, 'one is not two')", 0, 1},
        ExecCase{"QuitsFromUpdateAfterTheClockAdvanced",
                 "function Update(dt) t = (t or 0) + dt if t >= 1 then Engine.Application.Quit(Engine.Time.frameCount) "
                 "end end",
                 100, 4},
        ExecCase{"AnErrorDuringTheFramesFailsTheRun", "function Update() error('late failure') end", 2, 1},
        ExecCase{"TheWholeSurfaceIsThere",
                 "assert(AppConst.BundleMode == 0 and LuaHelper.GetLayerManager() and Engine.Node and Tween.Tweens)", 0,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// With --package: the asset manager and the Lua bundles of the package, as in the game.
TEST(ExecPackage, RequiresTheGamesChunksFromThePackagesBundles) {
    test::LogCapture log;
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "package/ab");
    // The ASSERT inside returns from the lambda only; after a failed write the test is marked
    // failed but still runs on.
    auto write = [&](const std::string& file, const std::string& asset, engine::AssetType type,
                     const std::string& bytes) {
        engine::BundleWriter w;
        w.Add(asset, type, bytes);
        std::string error;
        ASSERT_TRUE(w.Write((dir.Path() / "package/ab" / file).string(), &error)) << error;
    };
    // The four bundles form a chain: the index knows lua64.ab and its empty dependency list, the
    // asset config gives the naming rule for the Lua64 root, luaconfig.ab lists the bundle to
    // search, and lua64.ab holds the chunk. Only the Lua64 root is packed, so the run must use the
    // 64-bit width.
    write("index.ab", "AssetBundleManifest", engine::AssetType::Manifest, R"({"bundles": {"lua64.ab": []}})");
    write("assetconfig.ab", "AssetConfig", engine::AssetType::TextAsset, "Lua64|1");
    write("luaconfig.ab", "LuaConfig", engine::AssetType::TextAsset, "lua64.ab");
    write("lua64.ab", "Lua64/game/shop.lua.bytes", engine::AssetType::TextAsset,
          "return { price = function(item) return item == 'sword' and 30 or 0 end }");
    ExecOptions options;
    options.packageDir = (dir.Path() / "package").string();
    // The script is a loose file while game.shop exists only in the bundle. The price of 30
    // becomes the exit code, which neither a plain success (0) nor a script error (1) could
    // produce.
    options.script =
        dir.Write("shop_test.lua", "Engine.Application.Quit(require('game.shop').price('sword'))").string();
    EXPECT_EQ(ScriptRunner::Run(options), 30) << testing::PrintToString(log.Texts());
}

// Without --package there is no packaged bundle folder: nothing is looked for at "/ab/", and a
// path without a naming rule gives nil.
TEST(ExecPackage, WithoutAPackageNoBundleIsLookedFor) {
    test::LogCapture log;
    test::TempDir dir;
    ExecOptions options;
    // A failed assert would end the run with 1, so exit code 0 means all three lookups gave nil.
    options.script = dir.Write("no_package.lua", R"(
        local assets = LuaHelper.GetAssetManager()
        assert(assets:LoadAssetBundle("ui.ab") == nil)
        assert(assets:LoadSprite("UI/Main/bg.png") == nil)
        assert(assets:GetAssetBundleName("UI/Main/bg.png") == nil)
    )")
                         .string();
    EXPECT_EQ(ScriptRunner::Run(options), 0) << testing::PrintToString(log.Texts());
    EXPECT_TRUE(log.Contains("Load AssetBundle failed: ui.ab (no packaged data folder)"))
        << testing::PrintToString(log.Texts());
    for (const std::string& line : log.Texts()) EXPECT_EQ(line.find("/ab/"), std::string::npos) << line;
}

// The executable itself: arguments, stderr, exit status.
TEST(ExecCommand, RunsAScriptEndToEnd) {
    std::filesystem::path hearth = std::filesystem::path(HEARTH_BINARY_DIR) / "src/main/hearth";
    if (!std::filesystem::exists(hearth)) GTEST_SKIP() << "hearth is not built at " << hearth;
    test::TempDir dir;
    auto script = dir.Write("check.lua", "local function inner() error('bad state') end\ninner()\n");
    std::string err = (dir.Path() / "stderr.txt").string();
    // std::system hands back only a status, so stderr goes to a file to be read afterwards. The
    // quotes keep paths with spaces in one piece.
    std::string command =
        "'" + hearth.string() + "' exec '" + script.string() + "' --frames 3 > /dev/null 2> '" + err + "'";
    // This is a wait status, not an exit code: WEXITSTATUS means something only after a normal
    // exit, hence the WIFEXITED check first.
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string text = test::ReadFile(err);
    EXPECT_NE(text.find("check.lua:1: bad state"), std::string::npos) << text;
    EXPECT_NE(text.find("stack traceback:"), std::string::npos) << text;

    auto ok = dir.Write("ok.lua", "Engine.Application.Quit(0)");
    command = "'" + hearth.string() + "' exec '" + ok.string() + "' > /dev/null 2>&1";
    status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 0);
    command = "'" + hearth.string() + "' exec > /dev/null 2>&1";
    status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);  // usage error: no script
}

}  // namespace hearth::script_test
