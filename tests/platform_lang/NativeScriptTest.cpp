// The scripted native side of desktop runs (--native FILE.json): the file's rules, replies
// after their frame count, every call in the log, the default plugins for the rest, and the
// executable refusing a bad file.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "platform/DefaultPlugins.h"
#include "platform/SDKAdapter.h"
#include "platform/ScriptedPlugins.h"
#include "script/ScriptFixture.h"

namespace hearth::platform_lang_test {

// Parse gets the text and a name used for messages, so no file called walk.json has to exist. It
// returns false and fills `error` for a bad text; the good text at the end shows what it stores
// otherwise.
TEST(NativeScriptFile, BadFilesNameTheFileAndThePlace) {
    struct Case {
        const char* text;
        const char* place;  // a fragment the error must hold
    };
    // Broken JSON is placed by line and column: the first row's stray comma is on the second line.
    // Valid JSON of the wrong shape is placed by key and zero-based index, so the bad second entry
    // of "pay" gives "pay"[1].frames. Negative and fractional frame counts are both refused.
    const Case cases[] = {
        {"{ \"login\": [\n  { \"message\": \"x\" }, ]\n}", "line 2, column"},
        {"[1]", "top level"},
        {R"({"login": {"message": "x"}})", "\"login\""},
        {R"({"login": [{"frames": 3}]})", "\"login\"[0]"},
        {R"({"pay": [{"message": "A"}, {"message": "B", "frames": -1}]})", "\"pay\"[1].frames"},
        {R"({"pay": [{"message": "A", "frames": 1.5}]})", "\"pay\"[0].frames"},
    };
    for (const Case& c : cases) {
        ScriptedPlugins::Script script;
        std::string error;
        EXPECT_FALSE(ScriptedPlugins::Parse(c.text, "walk.json", script, error)) << c.text;
        EXPECT_NE(error.find("walk.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.place), std::string::npos) << error;
    }
    ScriptedPlugins::Script script;
    std::string error;
    ASSERT_TRUE(ScriptedPlugins::Parse(R"({"login": [{"message": "A|1", "frames": 30}, {"message": "B"}], "exit": []})",
                                       "walk.json", script, error))
        << error;
    // Fatal, so the indexed reads below cannot run past a list that came out too short.
    ASSERT_EQ(script["login"].size(), 2u);
    EXPECT_EQ(script["login"][0].frames, 30);
    EXPECT_EQ(script["login"][1].frames, 1);  // the default: the next frame
    // A method with an empty reply list still keeps its key in the script.
    EXPECT_TRUE(script.count("exit"));
}

// The plugins factory must be set before the first GetInstance, because the adapter gets its
// native side when it is made. Every test here then starts with an adapter that answers "login"
// and "purchase" from the script.
class NativeScriptTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // All messages are appended to one string, so a single comparison checks their order,
        // their number and their payloads.
        Run("got = ''; sdk_mgr = { message = function(k, p) got = got .. k .. '=' .. p .. ';' end }");
        ScriptedPlugins::Script script;
        std::string error;
        // The first "login" reply waits longer than the second, so the tests can see that frame
        // counts decide the order and not the place in the list.
        ASSERT_TRUE(ScriptedPlugins::Parse(
            R"({"login": [{"message": "LOGIN_SUCCEED|u123", "frames": 3}, {"message": "BONUS|7", "frames": 1}],
                "purchase": [{"message": "PAY_FAILED|cancel", "frames": 2}]})",
            "walk.json", script, error));
        // The script is captured by copy because the factory stays registered after the local
        // variable is gone.
        SDKAdapter::SetPluginsFactory([script] { return std::make_unique<ScriptedPlugins>(script); });
        sdk = SDKAdapter::GetInstance();
    }
    void TearDown() override {
        // The factory is static; left in place, it would hand scripted plugins to later tests.
        SDKAdapter::SetPluginsFactory(nullptr);
        ScriptTest::TearDown();
    }
    SDKAdapter* sdk = nullptr;
    // As a member it is already capturing when SetUp creates the adapter, and the first test looks
    // for a line logged at that moment.
    test::LogCapture logs;
};

TEST_F(NativeScriptTest, RepliesArriveAfterTheirFramesAndCallsAreLogged) {
    EXPECT_TRUE(logs.Contains("Native plugins: ScriptedPlugins"));
    sdk->Login();
    sdk->SetTDReward("gold \"x\"", 5);
    EXPECT_TRUE(logs.Contains("Native call: login()"));
    // In the log, strings are quoted with their inner quotes escaped, while numbers stand bare.
    EXPECT_TRUE(logs.Contains(R"(Native call: setTDReward("gold \"x\"", 5))"));
    // One entry per frame. The reply with 1 frame arrives in the first step, nothing comes in the
    // second, the one with 3 frames arrives in the third, and the fourth shows that nothing
    // repeats. SetTDReward has no rule and so adds no message.
    const char* expected[] = {"BONUS=7;", "BONUS=7;", "BONUS=7;LOGIN_SUCCEED=u123;", "BONUS=7;LOGIN_SUCCEED=u123;"};
    for (const char* seen : expected) {
        engine.Step(DT);
        EXPECT_EQ(Eval("got"), seen);
    }
    // Each call schedules its replies again.
    sdk->Purchase("{}");
    sdk->Purchase("{}");
    engine.Step(DT);
    // Both purchases were made in the same frame and are due after 2 frames, so this step delivers
    // both replies; the second call did not replace the first.
    engine.Step(DT);
    EXPECT_EQ(Eval("got"), "BONUS=7;LOGIN_SUCCEED=u123;PAY_FAILED=cancel;PAY_FAILED=cancel;");
    EXPECT_EQ(static_cast<ScriptedPlugins*>(sdk->Plugins())->PendingCount(), 0u);
}

TEST_F(NativeScriptTest, UnscriptedMethodsFallBackToTheDefaultPlugins) {
    bool granted = false;
    sdk->onPermission = [&](bool ok) { granted = ok; };
    sdk->RequestPermission();
    // No frame is stepped before this check, so the default plugins answer inside the call itself.
    EXPECT_TRUE(granted);
    sdk->CopyText("from-script");
    EXPECT_EQ(DefaultPlugins::ClipboardText(), "from-script");
    data.Write("v.txt", "9");
    EXPECT_EQ(sdk->LoadAssetText(data.Str() + "/v.txt"), "9");
    EXPECT_TRUE(logs.Contains("Native call: loadAsset(\"" + data.Str() + "/v.txt\")"));
}

TEST_F(NativeScriptTest, TheExecutableWalksAScriptedFlowAndRefusesABadFile) {
    data.Write("native.json", R"({"login": [{"message": "LOGIN_SUCCEED|u123", "frames": 5}]})");
    data.Write("bad.json", "{\n  \"login\": [ { \"message\": \"x\" }, ]\n}");
    data.Write("walk.lua", "sdk_mgr = { message = function(k, p) print('LUA GOT ' .. k .. ' ' .. p) end }\n"
                           "SDKAdapter.GetInstance():Login()\n");
    // When popen fails, `code` keeps its old value: -1 before the first run, 0 before the second.
    // Each is the value that fails the check after that run.
    auto run = [&](const std::string& native, int& code) {
        // The pipe carries only standard output, so standard error is merged into it to catch
        // error messages too. Ten frames leave room for the reply due after 5.
        std::string command = std::string(HEARTH_BINARY_DIR) + "/src/main/hearth exec " + data.Str() +
                              "/walk.lua --data " + data.Str() + " --frames 10 --native " + data.Str() + "/" + native +
                              " 2>&1";
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return out;
        std::array<char, 512> buffer;
        while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
        // pclose returns a wait status and not the plain exit code, so the callers only tell zero
        // from non-zero.
        code = pclose(pipe);
        return out;
    };
    int code = -1;
    std::string out = run("native.json", code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("Native call: login()"), std::string::npos) << out;
    EXPECT_NE(out.find("LUA GOT LOGIN_SUCCEED u123"), std::string::npos) << out;
    out = run("bad.json", code);
    EXPECT_NE(code, 0);
    EXPECT_NE(out.find("bad.json"), std::string::npos) << out;
    EXPECT_NE(out.find("line 2, column"), std::string::npos) << out;
}

}  // namespace hearth::platform_lang_test
