// The timers, the worker thread and the engine services from Lua, in a headless host (hearth
// exec in-process): a timer ticking once a second of game time, a worker job whose reports reach
// Lua on the main thread, the key codes, a bundle opened in a later frame, scene loads that end
// whether they load or not, a request through the HTTP client, and the containers.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "boot/ScriptRunner.h"
#include "engine/BundleWriter.h"
#include "zip/Zip.h"

namespace hearth::script_test {
namespace {

TEST(ServicesFromLua, TimersWorkerKeysLoadsRequestsAndContainers) {
    test::LogCapture log;
    test::TempDir dir;
    dir.Write("archive/readme.txt", "from the archive");
    Zip::ZipFile((dir.Path() / "archive/readme.txt").string(), (dir.Path() / "job.zip").string(), 6, 4096);
    engine::BundleWriter bundle;
    bundle.Add("note", engine::AssetType::TextAsset, "hello");
    std::string error;
    ASSERT_TRUE(bundle.Write((dir.Path() / "notes.ab").string(), &error)) << error;
    dir.Write("page.txt", "a page");

    const std::string script = R"(
local folder = ...
local main = AppFacade.Instance.MainObject

-- A timer: once a second of game time (the frames are 0.25 s).
local timers = main:GetComponent(TimerManager)
assert(timers, "no TimerManager")
local ticks = 0
local timer = TimerInfo.New(function() ticks = ticks + 1 end)
timers:AddTimerEvent(timer)
timers:AddTimerEvent(timer)  -- once only

-- The worker: an archive extracted, its reports in Lua on the main thread.
local f = assert(io.open(folder .. "/job.zip", "rb")); local bytes = f:read("*a"); f:close()
local args = Engine.List.New(); args:Add(bytes); args:Add(folder .. "/out/")
local reports = {}
main:GetComponent(ThreadManager):AddEvent(ThreadEvent.New("ExtractFile", args), function(name, value)
  assert(coroutine.running() == nil)
  reports[#reports + 1] = name
end)

-- A bundle in a later frame, a request, the containers.
local load = Engine.BundleLoader.LoadFromFileAsync(folder .. "/notes.ab")
assert(not load.isDone and load.progress == 0)
local page = Engine.WWW.New("file://" .. folder .. "/page.txt")
local missing = Engine.WWW.New("file://" .. folder .. "/missing.txt")
local d = Engine.Dictionary.New(); d:Set("a", 1); d:Set("b", "two")
assert(d.Count == 2 and d:Get("b") == "two" and d:Get("c") == nil and d:Keys()[1] == "a")
local l = Engine.List.New(); l:Add(1); l:Add("x"); l:RemoveAt(1)
assert(l.Count == 1 and l:Get(1) == "x" and not pcall(l.Get, l, 2))
assert(Engine.KeyCode.Escape == 27 and Engine.KeyCode.A == 97 and Engine.KeyCode.F12 == 293)
assert(Tween.PathType.CatmullRom == 1 and Tween.RotateMode.LocalAxisAdd == 3)

function Update()
  if Engine.Time.frameCount < 40 then return end
  assert(ticks >= 9 and ticks <= 11 and timer.tick == ticks, "ticks " .. ticks)
  assert(reports[#reports] == "ExtractFinish", "reports: " .. table.concat(reports, ","))
  local out = assert(io.open(folder .. "/out/readme.txt")); assert(out:read("*a") == "from the archive"); out:close()
  assert(load.isDone and load.progress == 1 and load.assetBundle:Contains("note"))
  assert(page.isDone and page.text == "a page" and page.error == nil)
  assert(missing.isDone and missing.error ~= nil and missing.text == "")
  Engine.Application.Quit(0)
end
)";
    // The folder reaches the script as its chunk argument through a tiny wrapper.
    const auto test =
        dir.Write("services.lua", "local folder = '" + dir.Str() + "'\n" + script.substr(script.find('\n', 1) + 1));
    ExecOptions options;
    options.script = test.string();
    options.frames = 100;
    options.fixedDt = 0.25;
    EXPECT_EQ(ScriptRunner::Run(options), 0) << testing::PrintToString(log.Texts());
}

// Scene loads asked for inside a frame run at its end; one that fails there, or that a later load
// replaces, still ends by the next frame, so a script waiting on isDone goes on.
TEST(ServicesFromLua, SceneLoadsEndWhetherTheyLoadOrNot) {
    test::LogCapture log;
    test::TempDir dir;
    const auto script = dir.Write("scenes.lua", R"(
local ops, asked = {}, nil
function Update()
  local frame = Engine.Time.frameCount
  if asked == nil then
    asked = frame
    ops.missing = Engine.SceneManager.LoadSceneAsync(7)
    ops.replaced = Engine.SceneManager.LoadSceneAsync(7)
    ops.first = Engine.SceneManager.LoadSceneAsync(0)
    for _, op in pairs(ops) do assert(not op.isDone and op.progress == 0) end
  elseif frame == asked + 1 then
    for name, op in pairs(ops) do assert(op.isDone and op.progress == 1, name) end
    assert(Engine.SceneManager.GetActiveSceneIndex() == 0)
    ops.missing = Engine.SceneManager.LoadSceneAsync(7)
  elseif frame == asked + 2 then
    assert(ops.missing.isDone and ops.missing.progress == 1)
    assert(Engine.SceneManager.GetActiveSceneIndex() == 0)
    Util.Log("all loads ended")
    Engine.Application.Quit(0)
  end
end
assert(not pcall(Engine.SceneManager.LoadSceneAsync, 7))
)");
    ExecOptions options;
    options.script = script.string();
    options.frames = 20;
    options.fixedDt = 0.25;
    EXPECT_EQ(ScriptRunner::Run(options), 0) << testing::PrintToString(log.Texts());
    EXPECT_TRUE(log.Contains("all loads ended"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "scene 7 failed to load"));
}

}  // namespace
}  // namespace hearth::script_test
