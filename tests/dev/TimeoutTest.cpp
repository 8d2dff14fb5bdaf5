// --timeout S of hearth exec, run and dev as a game's CI runs them: a script stuck in main or in
// Update ends with exit code 124 and a traceback naming the file and the line; a host stuck
// outside Lua ends too, naming the last call into Lua; a run that ends in time is untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ProcessSupport.h"
#include "Sanitizers.h"
#include "TestSupport.h"
#include "dev/ContentServer.h"

namespace hearth {
namespace {

namespace fs = std::filesystem;

constexpr const char* HEARTH_EXE = HEARTH_BINARY_DIR "/src/main/hearth";
const fs::path GAME = fs::path(HEARTH_FIXTURES) / "served_game";
constexpr const char* TIMED_OUT = "hearth: timed out after ";
// ThreadSanitizer holds a signal back until the thread next calls into its runtime; Lua spinning
// in compiled code never does, so LuaJIT's profiler never samples it and no traceback comes.
constexpr const char* NO_SAMPLES = "ThreadSanitizer holds back the profiler's signal from a spinning script";

struct TimeoutCase {
    const char* name;
    const char* script;
    std::vector<std::string> options;
    int code;
    std::vector<std::string> says;  // parts of standard error; none: no time-out line at all
};

TEST(TimeoutTest, ExecEndsAStuckScriptWithItsTraceback) {
    if (HEARTH_UNDER_TSAN) GTEST_SKIP() << NO_SAMPLES;
    const std::vector<TimeoutCase> cases = {
        {"loop in the script",
         "local function spin()\n  while true do end\nend\nspin()\n",
         {"--timeout", "1"},
         124,
         {"(the last call into Lua: the chunk ", "spin.lua:2: in function 'spin'"}},
        {"loop in Update",
         "function Update()\n  local n = 0\n  while true do n = n + 1 end\nend\n",
         {"--frames", "100", "--timeout", "1"},
         124,
         {"(the last call into Lua: Update):\nstack traceback:\n", "spin.lua:3:"}},
        {"stuck outside Lua",
         "os.execute('sleep 8')\n",
         {"--timeout", "0.5"},
         124,
         {"outside Lua; the last call into Lua was the chunk "}},
        {"ends in time", "function Update() end\n", {"--frames", "30", "--timeout", "60"}, 0, {}},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::vector<std::string> command = {HEARTH_EXE, "exec", dir.Write("spin.lua", c.script).string()};
        command.insert(command.end(), c.options.begin(), c.options.end());
        test::CommandResult r = test::RunCommand(command, dir.Path(), dir.Path(), 60);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.says.empty()) {
            EXPECT_EQ(r.err.find(TIMED_OUT), std::string::npos) << r.err;
            continue;
        }
        EXPECT_EQ(r.err.find(TIMED_OUT), 0u) << r.err;
        for (const std::string& part : c.says) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }
}

// The served fixture game with its own main.lua.
fs::path MakeGame(const fs::path& where, const std::string& mainLua) {
    fs::create_directories(where.parent_path());
    fs::copy(GAME, where, fs::copy_options::recursive);
    std::ofstream(where / "lua/main.lua", std::ios::binary) << mainLua;
    return where;
}

const char* MAIN_LOOP = "function main()\n  Util.Log('main starts')\n  while true do end\nend\n";
const char* UPDATE_LOOP =
    "function main() end\nfunction Update(dt)\n  local t = 0\n  while true do t = t + dt end\nend\n";

// hearth run on a package packed for a loopback server: the update flow, then main, then frames.
TEST(TimeoutTest, RunEndsAStuckMainOrUpdate) {
    if (HEARTH_UNDER_TSAN) GTEST_SKIP() << NO_SAMPLES;
    test::TempDir dir;
    fs::create_directories(dir.Path() / "site");
    dev::ContentServer server;
    std::string error;
    ASSERT_TRUE(server.Start((dir.Path() / "site").string(), 0, error)) << error;
    const std::vector<TimeoutCase> cases = {
        {"main", MAIN_LOOP, {"--timeout", "6"}, 124, {"main.lua:3: in function"}},
        {"Update",
         UPDATE_LOOP,
         {"--timeout", "6"},
         124,
         {"(the last call into Lua: Update)", "main.lua:4: in function"}},
        {"ends in time", "function main() end\n", {"--frames", "20", "--timeout", "120"}, 0, {}},
    };
    int n = 0;
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "game" + std::to_string(++n);
        fs::path game = MakeGame(dir.Path() / "games" / name, c.script);
        const fs::path out = dir.Path() / "site" / name;
        test::CommandResult packed = test::RunCommand({HEARTH_PACK_EXE, game.string(), "--out", out.string(),
                                                       "--server", server.BaseUrl() + "/" + name + "/server"},
                                                      dir.Path(), dir.Path(), 60);
        ASSERT_EQ(packed.code, 0) << packed.err;
        std::vector<std::string> command = {HEARTH_EXE,   "run",
                                            "--package",  (out / "package").string(),
                                            "--data",     (dir.Path() / ("data-" + name)).string(),
                                            "--headless", "--frames",
                                            "1000000000", "--fixed-dt",
                                            "0.02"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        test::CommandResult r = test::RunCommand(command, dir.Path(), dir.Path(), 180);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.says.empty()) {
            EXPECT_EQ(r.err.find(TIMED_OUT), std::string::npos) << r.err;
            continue;
        }
        EXPECT_NE(r.err.find(TIMED_OUT), std::string::npos) << r.err;
        for (const std::string& part : c.says) EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    }
}

// hearth dev packs and serves the game first: the limit counts that time too.
TEST(TimeoutTest, DevEndsAStuckMainOrUpdate) {
    if (HEARTH_UNDER_TSAN) GTEST_SKIP() << NO_SAMPLES;
    const std::vector<TimeoutCase> cases = {
        {"main", MAIN_LOOP, {}, 124, {"main starts", "main.lua:3: in function"}},
        {"Update", UPDATE_LOOP, {}, 124, {"(the last call into Lua: Update)", "main.lua:4: in function"}},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::path game = MakeGame(dir.Path() / "games/stuck", c.script);
        test::CommandResult r =
            test::RunCommand({HEARTH_EXE, "dev", game.string(), "--headless", "--fixed-dt", "0.02", "--timeout", "8"},
                             dir.Path(), dir.Path(), 180);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(TIMED_OUT), std::string::npos) << r.err;
        const std::string all = r.out + r.err;
        for (const std::string& part : c.says) EXPECT_NE(all.find(part), std::string::npos) << all;
    }
}

}  // namespace
}  // namespace hearth
