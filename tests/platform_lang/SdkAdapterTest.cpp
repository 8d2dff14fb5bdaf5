// The native SDK bridge: the singleton node, outgoing calls by name and argument, incoming
// messages and the permission rule, the back key, and the order request against a real HTTP
// server on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/HttpClient.h"
#include "engine/Input.h"
#include "http/HttpTestServer.h"
#include "platform/DefaultPlugins.h"
#include "platform/SDKAdapter.h"
#include "script/ScriptFixture.h"

namespace hearth::platform_lang_test {

namespace {
// One outgoing call as the native side received it. The arguments are kept whole, so a test can
// compare name, order and values in one go.
struct CallRecord {
    std::string method;
    NativeArgs args;
};

// A native side that only records what it is asked.
class RecordingPlugins : public INativePlugins {
public:
    // The list belongs to the fixture and is only pointed to, so the records can still be read
    // through the fixture and must outlive the plugins.
    explicit RecordingPlugins(std::vector<CallRecord>* calls) : mCalls(calls) {}
    void Initialize() override {}
    void Call(const std::string& method, const NativeArgs& args) override { mCalls->push_back({method, args}); }
    std::optional<NativeResult> CallValue(const std::string& method, const NativeArgs& args) override {
        // The call is recorded like any other, and the empty result means "no answer";
        // LoadAssetText turns that into an empty string.
        mCalls->push_back({method, args});
        return std::nullopt;
    }
    std::string Describe() const override { return "RecordingPlugins"; }

private:
    std::vector<CallRecord>* mCalls;
};

// The game's order server: answers POST /order with a set status and body, recording each
// request's body and content type.
class OrderServer {
public:
    // The port is bound before the listening thread starts, so Url() is valid as soon as the
    // object exists. The handler runs on the server's threads while the test reads from its own,
    // which is why the reply settings and the records are shared under mMutex.
    OrderServer() {
        mServer.Post("/order", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mMutex);
            mBodies.push_back(req.body);
            mContentType = req.get_header_value("Content-Type");
            res.status = mStatus;
            res.set_content(mReply, "text/plain");
        });
        mServer.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        // Waits up to about a second (500 times 2 ms) until the server runs. Without it, a test
        // that sends no request could reach the destructor before there is a running server to
        // stop.
        for (int i = 0; i < 500 && !mServer.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~OrderServer() {
        // stop() makes the listening call return, and only then can join() finish. Destroying a
        // thread that was not joined would end the whole process.
        mServer.stop();
        mThread.join();
    }
    // The setting holds for every later request until it is changed, so set it before sending the
    // order.
    void Reply(int status, std::string body) {
        std::lock_guard lock(mMutex);
        mStatus = status;
        mReply = std::move(body);
    }
    std::vector<std::string> Bodies() {
        std::lock_guard lock(mMutex);
        // Returns a copy made under the lock, so the caller can look through it while requests
        // still arrive.
        return mBodies;
    }
    std::string ContentType() {
        std::lock_guard lock(mMutex);
        return mContentType;
    }
    // Needs no lock: the port is written once in the constructor, before the thread starts.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/order"; }

private:
    httplib::Server mServer;
    std::mutex mMutex;
    int mStatus = 200;
    std::string mReply;
    std::vector<std::string> mBodies;
    std::string mContentType;
    int mPort = -1;
    std::thread mThread;
};
}  // namespace

class SdkAdapterTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The stub counts messages but keeps only the last kind and payload, so a test that cares
        // about the content must look after each message.
        Run(R"(
            received = 0
            sdk_mgr = { message = function(kind, payload)
                received = received + 1; kind_got = kind; payload_got = payload
            end }
        )");
    }
    void TearDown() override {
        SDKAdapter::SetPluginsFactory(nullptr);
        ScriptTest::TearDown();
        // The adapter must be gone once the engine is torn down; a leftover one would keep this
        // test's plugins, and the next test's factory would not be used.
        EXPECT_EQ(SDKAdapter::Current(), nullptr);
    }
    // Call this before anything else asks for the adapter, since the factory is used only when the
    // instance is made.
    SDKAdapter* Recording() {
        SDKAdapter::SetPluginsFactory([this] { return std::make_unique<RecordingPlugins>(&calls); });
        return SDKAdapter::GetInstance();
    }
    int Received() { return std::stoi(Eval("received")); }
    // Frames until Lua has received `count` messages (bounded: about 5 s).
    void StepUntilReceived(int count) {
        auto& http = engine.GetService<engine::HttpClient>();
        for (int i = 0; i < 500 && Received() < count; ++i) {
            // Blocks for a short while until something happens on the network. Without the wait
            // the 500 turns could run out before a real server has had time to answer.
            http.WaitForActivity(0.01);
            engine.Step(DT);
        }
        // Demands the exact number, so a message too many in the last frame fails as well.
        ASSERT_EQ(Received(), count);
    }
    int ExitCalls() const {
        int n = 0;
        for (auto& c : calls) n += c.method == "exit";
        return n;
    }

    std::vector<CallRecord> calls;
};

TEST_F(SdkAdapterTest, GetInstanceMakesOneKeptNodeOnce) {
    SDKAdapter* first = SDKAdapter::GetInstance();
    SDKAdapter* second = SDKAdapter::GetInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    int nodes = 0;
    // Counts nodes by name, since equal pointers alone would not reveal a second node left behind
    // by the second call.
    for (auto& root : engine.GetKeptRoots()) nodes += root->GetName() == SDKAdapter::GO_NAME;
    EXPECT_EQ(nodes, 1);
    EXPECT_TRUE(first->GetNode()->IsKeptAcrossScenes());
    // Without a native side the default plugins serve, and the boot log says so.
    EXPECT_NE(dynamic_cast<DefaultPlugins*>(first->Plugins()), nullptr);
    EXPECT_EQ(Eval("SDKAdapter.GetInstance() ~= nil"), "true");
}

TEST_F(SdkAdapterTest, OutgoingCallsNameTheirMethodAndArguments) {
    SDKAdapter* sdk = Recording();
    struct Case {
        std::function<void()> call;
        std::string method;
        NativeArgs args;
    };
    // Each lambda makes one call and the row says what must reach the native side. LoadAssetText
    // appears there as "loadAsset", and its empty result comes from the recorder giving no answer.
    // The last row goes through Lua and must arrive just like a call from C++.
    const std::vector<Case> cases = {
        {[&] { sdk->Login(); }, "login", {}},
        {[&] { sdk->Logout(); }, "logout", {}},
        {[&] { sdk->Purchase(R"({"id":1})"); }, "purchase", {std::string(R"({"id":1})")}},
        {[&] { sdk->Upload("{}", 3); }, "upload", {std::string("{}"), 3}},
        {[&] { sdk->RequestPermission(); }, "requestPermission", {}},
        {[&] { sdk->CopyText("code"); }, "copyText", {std::string("code")}},
        {[&] { sdk->SetTDEvent("e1"); }, "setTDEvent", {std::string("e1")}},
        {[&] { sdk->SetTDAccount("u1"); }, "setTDAccount", {std::string("u1")}},
        {[&] { sdk->SetTDServer("s1"); }, "setTDServer", {std::string("s1")}},
        {[&] { sdk->SetTDName("ann"); }, "setTDName", {std::string("ann")}},
        {[&] { sdk->SetTDLevel(7); }, "setTDLevel", {7}},
        {[&] { sdk->SetTDReward("gold", 5); }, "setTDReward", {std::string("gold"), 5}},
        {[&] { sdk->SetTDConsume("gem", -2); }, "setTDConsume", {std::string("gem"), -2}},
        {[&] { EXPECT_EQ(sdk->LoadAssetText("ab/version.txt"), ""); }, "loadAsset", {std::string("ab/version.txt")}},
        {[&] { Run("SDKAdapter.GetInstance():SetTDReward('lua', 9)"); }, "setTDReward", {std::string("lua"), 9}},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so the size check proves that one call of the adapter makes
        // exactly one native call.
        calls.clear();
        c.call();
        ASSERT_EQ(calls.size(), 1u) << c.method;
        EXPECT_EQ(calls[0].method, c.method);
        EXPECT_EQ(calls[0].args, c.args) << c.method;
    }
}

TEST_F(SdkAdapterTest, MessagesReachLuaOrThePermissionHandler) {
    SDKAdapter* sdk = Recording();
    struct Case {
        const char* message;
        bool handler;
        int permission;    // -1 none, 0 false, 1 true
        const char* kind;  // what Lua got; nullptr when Lua is not called
        const char* payload;
    };
    // Permission messages go to the handler if one is set, and then Lua does not see them; without
    // a handler they reach Lua like the rest. Any other kind goes to Lua even when a handler is
    // set, as the "A|B|C" row shows.
    const Case cases[] = {
        {"PERMISSION_SUCCEED|x", false, -1, "PERMISSION_SUCCEED", "x"},
        {"PERMISSION_FAILED|y", false, -1, "PERMISSION_FAILED", "y"},
        {"PERMISSION_SUCCEED|x", true, 1, nullptr, nullptr},
        {"PERMISSION_FAILED|y", true, 0, nullptr, nullptr},
        {"A|B|C", true, -1, "A", "B"},                      // fields after the payload are dropped
        {"LOGIN_SUCCEED", false, -1, "LOGIN_SUCCEED", ""},  // no "|": empty payload
        {"ORDER_SUCCEED|A1,p6,1", false, -1, "ORDER_SUCCEED", "A1,p6,1"},
        {"|", false, -1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        int permission = -1;
        // Assigning null removes the handler of an earlier row. The explicit std::function is
        // needed because a lambda and nullptr have no common type for the conditional operator.
        sdk->onPermission = c.handler ? std::function<void(bool)>([&](bool ok) { permission = ok; }) : nullptr;
        Run("received = 0; kind_got = nil; payload_got = nil");
        sdk->OnMessage(c.message);
        EXPECT_EQ(permission, c.permission);
        // The count shows whether Lua was called at all, which the empty kind and payload of the
        // "|" row could not make clear.
        EXPECT_EQ(Received(), c.kind ? 1 : 0);
        if (c.kind) {
            EXPECT_EQ(Eval("kind_got"), c.kind);
            EXPECT_EQ(Eval("payload_got"), c.payload);
        }
    }
}

TEST_F(SdkAdapterTest, DefaultPluginsAnswerPermissionCopyAndFileReads) {
    SDKAdapter* sdk = SDKAdapter::GetInstance();
    // The handler set from Lua gets the default side's immediate "granted".
    Run("local sdk = SDKAdapter.GetInstance(); sdk.onPermission = function(ok) granted = ok end; "
        "sdk:RequestPermission()");
    EXPECT_EQ(Eval("granted"), "true");
    sdk->CopyText("invite-42");
    EXPECT_EQ(DefaultPlugins::ClipboardText(), "invite-42");
    // The length is given because the text holds a zero byte: "1.0.3", the zero and "x" make 7
    // bytes, while a plain C string would end after 5. The checks below expect all 7 back, in C++
    // and in Lua.
    data.Write("ab/version.txt", std::string("1.0.3\0x", 7));
    EXPECT_EQ(sdk->LoadAssetText(data.Str() + "/ab/version.txt"), std::string("1.0.3\0x", 7));
    EXPECT_EQ(Eval("#SDKAdapter.GetInstance():LoadAsset('" + data.Str() + "/ab/version.txt')"), "7");
    // LoadAsset reports a file it cannot read as a false result, whereas LoadAssetText gives an
    // empty string, as for the folder below.
    EXPECT_FALSE(sdk->LoadAsset(data.Str() + "/ab/missing.txt"));
    EXPECT_EQ(sdk->LoadAssetText(data.Str() + "/ab"), "");  // a folder is not a file
    // Methods it does not serve do nothing.
    EXPECT_NO_THROW(sdk->Login());
}

TEST_F(SdkAdapterTest, BackKeyCallsExitOncePerPress) {
    Recording();
    auto& input = engine.GetService<engine::Input>();
    // Sends one key-down, lets the key stay down for the given frames, then releases it and steps
    // once more so that the release is seen before the next press.
    auto press = [&](int heldFrames) {
        input.Push(engine::InputEvent::Key(engine::InputEventType::KeyDown, engine::KeyCode::Escape));
        for (int i = 0; i < heldFrames; ++i) engine.Step(DT);
        input.Push(engine::InputEvent::Key(engine::InputEventType::KeyUp, engine::KeyCode::Escape));
        engine.Step(DT);
    };
    // Six frames pass here, five with the key down, yet only one exit may be recorded: the press
    // counts, not the state of being held.
    press(5);
    EXPECT_EQ(ExitCalls(), 1);
    press(1);
    EXPECT_EQ(ExitCalls(), 2);
    // Other keys do not exit.
    input.Push(engine::InputEvent::Key(engine::InputEventType::KeyDown, engine::KeyCode('a')));
    engine.Step(DT);
    EXPECT_EQ(ExitCalls(), 2);
}

TEST_F(SdkAdapterTest, OrderRepliesBecomeOrderMessages) {
    OrderServer server;
    test::RawPort refused(false);
    SDKAdapter* sdk = SDKAdapter::GetInstance();
    // The uid holds a space, "&" and "=", characters that would break a form body if they were
    // sent as they are.
    const std::string PARAM = R"({"uid":"u 1&x=2","product_id":"p6","product_num":1})";
    struct Case {
        const char* name;
        std::string url;
        int status;
        std::string reply;
        std::string param;
        std::string kind;
        std::string payload;
    };
    // A reply is split at its commas. "0,A1234,Y" means success for order A1234; the payload adds
    // product_id and product_num from the param, giving "A1234,p6,1", and "Y" is dropped. A
    // refusal such as "1,X" is passed on whole. If the request fails, or a successful reply or the
    // param lacks a needed field, the payload is the param itself.
    const std::vector<Case> cases = {
        {"Paid", server.Url(), 200, "0,A1234,Y", PARAM, "ORDER_SUCCEED", "A1234,p6,1"},
        {"Refused by the server", server.Url(), 200, "1,X", PARAM, "ORDER_FAILED", "1,X"},
        {"HTTP 500", server.Url(), 500, "oops", PARAM, "ORDER_FAILED", PARAM},
        {"Connection refused", refused.Url("/order"), 200, "", PARAM, "ORDER_FAILED", PARAM},
        {"Success without an order field", server.Url(), 200, "0", PARAM, "ORDER_FAILED", PARAM},
        {"No product fields", server.Url(), 200, "0,A1", R"({"uid":"u1"})", "ORDER_FAILED", R"({"uid":"u1"})"},
        // The failure payload is the param, cut at its first "|" on the way to Lua.
        {"Param with a bar", server.Url(), 500, "", R"({"note":"a|b"})", "ORDER_FAILED", R"({"note":"a)"},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the order goes out, because the server answers from its own thread. It has no
        // effect on the row whose URL points at the other port.
        server.Reply(c.status, c.reply);
        sdk->Order(c.url, c.param);
        // The Lua counter is not reset between rows, so the awaited total grows by one each time,
        // and a late extra message from an earlier row would upset it.
        StepUntilReceived(++expected);
        EXPECT_EQ(Eval("kind_got"), c.kind);
        EXPECT_EQ(Eval("payload_got"), c.payload);
    }
    // Every request to the server carried the map's entries, in the text's key order, encoded.
    auto bodies = server.Bodies();
    ASSERT_FALSE(bodies.empty());
    // The space becomes %20 and not "+", "&" becomes %26 and "=" becomes %3D. The number 1 is sent
    // as plain text without quotes.
    EXPECT_EQ(bodies[0], "uid=u%201%26x%3D2&product_id=p6&product_num=1");
    EXPECT_EQ(server.ContentType(), "application/x-www-form-urlencoded");
}

TEST_F(SdkAdapterTest, OrderParamThatIsNotAnObjectFailsWithoutARequest) {
    OrderServer server;
    SDKAdapter* sdk = SDKAdapter::GetInstance();
    // The first and the last are valid JSON but not objects, the second is no JSON at all, and the
    // third is empty; all four must end the same way.
    for (const std::string param : {"[1,2]", "not json", "", "null"}) {
        SCOPED_TRACE(param);
        Run("received = 0");
        sdk->Order(server.Url(), param);
        // No frame is stepped first, so the failure is reported inside Order itself. The payload
        // is again the unchanged param, even when it is empty.
        EXPECT_EQ(Received(), 1);
        EXPECT_EQ(Eval("kind_got"), "ORDER_FAILED");
        EXPECT_EQ(Eval("payload_got"), param);
    }
    EXPECT_TRUE(server.Bodies().empty());
}

TEST_F(SdkAdapterTest, SeveralOrdersRunAtOnceAndEachReportsOnce) {
    OrderServer server;
    server.Reply(200, "0,Z9");
    SDKAdapter* sdk = SDKAdapter::GetInstance();
    // All three orders start before any frame is stepped, each with its own product id, so a later
    // one must neither cancel nor replace an earlier one.
    for (int i = 0; i < 3; ++i)
        sdk->Order(server.Url(), R"({"product_id":"p)" + std::to_string(i) + R"(","product_num":2})");
    StepUntilReceived(3);
    // The wait above ends as soon as three messages are in; these extra frames give a duplicate
    // report the chance to show up before the count is checked again.
    for (int i = 0; i < 20; ++i) engine.Step(DT);
    EXPECT_EQ(Received(), 3);
    // Three requests for three orders: none was sent twice.
    EXPECT_EQ(server.Bodies().size(), 3u);
}

}  // namespace hearth::platform_lang_test
