// The network manager as the Lua program meets it, in the real Lua host: ByteBuffer's encodings
// and misuse, the registered members, round trips through the echo game server, the drain's
// rules, how a connection ends, the time-out in timer ticks of frame time, and the unpaced frame
// loop's wake-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "NetSupport.h"
#include "dev/EchoServer.h"
#include "engine/BackgroundWork.h"
#include "net/NetworkManager.h"
#include "net/SocketClient.h"
#include "script/LuaBindings.h"
#include "script/ScriptFixture.h"

namespace hearth::net_test {
namespace {

// Lua's Network functions record what they are called with into `events`.
constexpr const char* RECORDER = R"lua(
events = {}
local function note(text) events[#events + 1] = text end
Network = {
  OnConnected = function() note("connected") end,
  OnMessage = function(body) note("message:" .. body) end,
  OnDisconnected = function() note("disconnected") end,
  OnException = function() note("exception") end,
  OnConnectFailed = function() note("failed") end,
}
net = LuaHelper.GetNetManager()
function hex(s) return (s:gsub(".", function(c) return string.format("%02X ", c:byte()) end)) end
)lua";

class NetworkManagerTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        NetworkManager::ClearEvents();
        manager = AppFacade::Instance().GetManager<NetworkManager>();
        ASSERT_NE(manager, nullptr);
        Run(RECORDER);
    }
    void TearDown() override {
        SocketClient::SetResolver({});
        ScriptTest::TearDown();
        NetworkManager::ClearEvents();
    }
    std::string Events() { return Eval("table.concat(events, '|')"); }
    // Frames until the Lua condition holds (bounded); between frames the loop waits for the
    // network as an unpaced run does.
    bool FramesUntil(const std::string& condition) {
        for (int i = 0; i < 400; ++i) {
            engine.Step(DT);
            if (Eval(condition) == "true") return true;
            engine.WaitBetweenFrames(0.05);
        }
        return false;
    }
    int StartEcho(dev::EchoServer& server, const dev::EchoFaults& faults = {}) {
        server.SetFaults(faults);
        std::string error;
        EXPECT_TRUE(server.Start(0, error)) << error;
        return server.Port();
    }

    NetworkManager* manager = nullptr;
};

TEST_F(NetworkManagerTest, ByteBufferWritesEachEncoding) {
    struct Case {
        const char* writes;
        const char* bytes;
    };
    const Case cases[] = {
        {"b:WriteShort(1)", "01 00 "},
        {"b:WriteFloat(1.0)", "3F 80 00 00 "},
        {"b:WriteString('abc')", "03 00 61 62 63 "},
        {"b:WriteString('')", "00 00 "},
        {"b:WriteByte(255)", "FF "},
        {"b:WriteInt(-2)", "FE FF FF FF "},
        {"b:WriteLong(258)", "02 01 00 00 00 00 00 00 "},
        {"b:WriteDouble(-2.5)", "C0 04 00 00 00 00 00 00 "},
        {"b:WriteBytes('\\1\\2'); b:WriteBuffer('xy')", "01 02 78 79 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes);
        Run(std::string("b = ByteBuffer.New(); ") + c.writes + "; b:Flush(); out = hex(b:ToBytes())");
        EXPECT_EQ(Eval("out"), c.bytes);
    }
}

TEST_F(NetworkManagerTest, ByteBufferReadsBackWhatWasWritten) {
    Run(R"lua(
      local w = ByteBuffer.New()
      w:WriteByte(7); w:WriteShort(65535); w:WriteInt(-123456); w:WriteLong(-5000000000)
      w:WriteFloat(0.5); w:WriteDouble(1e300); w:WriteString("héllo"); w:WriteBuffer("tail")
      local r = ByteBuffer.New(w:ToBytes())
      got = table.concat({r:ReadByte(), r:ReadShort(), r:ReadInt(), string.format("%.0f", r:ReadLong()),
                          r:ReadFloat(), r:ReadDouble(), r:ReadString(), r:ReadBuffer(), "[" .. r:ReadBytes() .. "]"}, ",")
    )lua");
    EXPECT_EQ(Eval("got"), "7,65535,-123456,-5000000000,0.5,1e+300,héllo,tail,[]");
}

TEST_F(NetworkManagerTest, ByteBufferMisuseIsALuaError) {
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"ByteBuffer.New():ReadByte()", "ByteBuffer.ReadByte: the buffer was made empty, for writing"},
        {"ByteBuffer.New('x'):WriteByte(1)", "ByteBuffer.WriteByte: the buffer was made from bytes, for reading"},
        {"ByteBuffer.New('x'):ToBytes()", "ByteBuffer.ToBytes: the buffer was made from bytes, for reading"},
        {"local b = ByteBuffer.New(); b:Close(); b:WriteInt(1)", "ByteBuffer.WriteInt: the buffer is closed"},
        {"local b = ByteBuffer.New('abcd'); b:Close(); b:ReadInt()", "ByteBuffer.ReadInt: the buffer is closed"},
        {"ByteBuffer.New('\\1'):ReadInt()", "ByteBuffer.ReadInt: needs 4 bytes, 1 left"},
        {"ByteBuffer.New('\\5\\0ab'):ReadString()", "ByteBuffer.ReadString: needs 7 bytes, 4 left"},
        {"ByteBuffer.New():WriteString(string.rep('x', 65536))", "do not fit its 16-bit byte count"},
        {"ByteBuffer.New():WriteShort(65536)", "out of range"},
        {"ByteBuffer.New({})", "invalid arguments to ctor method: ByteBuffer.New"},
        {"net:SendMessage({})", "invalid arguments to method: NetworkManager.SendMessage"},
        {"net:SendMessage(ByteBuffer.New('x'))", "ByteBuffer.ToBytes: the buffer was made from bytes, for reading"},
        {"local b = ByteBuffer.New(); b:Close(); net:SendMessage(b)", "ByteBuffer.ToBytes: the buffer is closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_NE(ErrorOf(c.code).find(c.error), std::string::npos) << ErrorOf(c.code);
    }
}

TEST_F(NetworkManagerTest, MembersAreRegisteredInTheirListedOrder) {
    lua::Registry registry;
    lua::RegisterAllBindings(registry);
    auto names = [&](const char* cls) {
        std::vector<std::string> out;
        if (const lua::ClassRecord* r = registry.Find(cls))
            for (const auto& m : r->members) out.push_back(m.name);
        return out;
    };
    EXPECT_EQ(names("NetworkManager"), (std::vector<std::string>{"Initialize", "AddEvent", "Connect", "Disconnect",
                                                                 "SendMessage", "IsConnected"}));
    EXPECT_EQ(
        names("ByteBuffer"),
        (std::vector<std::string>{"Close",       "WriteByte",   "WriteInt",   "WriteShort",  "WriteLong",  "WriteFloat",
                                  "WriteDouble", "WriteString", "WriteBytes", "WriteBuffer", "ReadByte",   "ReadInt",
                                  "ReadShort",   "ReadLong",    "ReadFloat",  "ReadDouble",  "ReadString", "ReadBytes",
                                  "ReadBuffer",  "ToBytes",     "Flush",      "New"}));
    SetGlobal("mine", manager);
    EXPECT_EQ(Eval("net == mine"), "true");
}

TEST_F(NetworkManagerTest, ARoundTripThroughTheEchoServerClosesTheSentBuffer) {
    dev::EchoServer server;
    const int port = StartEcho(server);
    Run(R"lua(
      function Network.OnConnected()
        events[#events + 1] = "connected"
        sent = ByteBuffer.New()
        sent:WriteString("hi")
        net:SendMessage(sent)
        net:SendMessage("raw bytes")
      end
      function Network.OnMessage(body) events[#events + 1] = "message:" .. hex(body) end
    )lua");
    Run("net:Connect('127.0.0.1', " + std::to_string(port) + ")");
    ASSERT_TRUE(FramesUntil("#events >= 3")) << Events();
    EXPECT_EQ(Events(), "connected|message:02 00 68 69 |message:72 61 77 20 62 79 74 65 73 ");
    EXPECT_EQ(Eval("net:IsConnected()"), "true");
    EXPECT_NE(ErrorOf("sent:WriteByte(1)").find("the buffer is closed"), std::string::npos);
}

TEST_F(NetworkManagerTest, SendingWhileNotConnectedIsLoggedAndStillClosesTheBuffer) {
    Run("b = ByteBuffer.New(); b:WriteInt(1); net:SendMessage(b)");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "client.connected----->>false"));
    EXPECT_NE(ErrorOf("b:ToBytes()").find("the buffer is closed"), std::string::npos);
    Run("big = ByteBuffer.New(); big:WriteBuffer(string.rep('x', 70000)); net:SendMessage(big)");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "70000 bytes does not fit a frame"));
    EXPECT_NE(ErrorOf("big:ToBytes()").find("the buffer is closed"), std::string::npos);
}

// One drain delivers everything queued, what the handlers queue meanwhile too, in order; an
// unknown code is dropped and a failing handler does not stop the rest.
TEST_F(NetworkManagerTest, TheDrainDeliversEverythingQueuedInOneFrame) {
    Run(R"lua(
      function Network.OnConnected()
        events[#events + 1] = "connected"
        NetworkManager.AddEvent(104, ByteBuffer.New("chained"))
      end
      function Network.OnException() error("handler failed") end
      NetworkManager.AddEvent(999, nil)
      NetworkManager.AddEvent(102, nil)
      NetworkManager.AddEvent(101, nil)
      NetworkManager.AddEvent(103, nil)
    )lua");
    engine.Step(DT);
    EXPECT_EQ(Events(), "connected|disconnected|message:chained");
    EXPECT_EQ(NetworkManager::PendingEvents(), 0u);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "handler failed"));
}

TEST_F(NetworkManagerTest, HowAConnectionEndsReachesLua) {
    {
        SCOPED_TRACE("the server drops the connection after one frame: then sending is refused");
        dev::EchoServer server;
        const int port = StartEcho(server, {false, 0, 1, 0});
        Run("function Network.OnConnected() events[#events + 1] = 'connected'; net:SendMessage('x') end");
        Run("net:Connect('127.0.0.1', " + std::to_string(port) + ")");
        ASSERT_TRUE(FramesUntil("#events >= 3")) << Events();
        EXPECT_EQ(Events(), "connected|message:x|disconnected");
        EXPECT_EQ(Eval("net:IsConnected()"), "false");
        Run("net:SendMessage('late')");
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "client.connected----->>false"));
    }
    {
        SCOPED_TRACE("Disconnect from Lua: nothing, even from a second Connect's view");
        Run("events = {}; function Network.OnConnected() events[#events + 1] = 'connected' end");
        dev::EchoServer first, second;
        Run("net:Connect('127.0.0.1', " + std::to_string(StartEcho(first)) + ")");
        ASSERT_TRUE(FramesUntil("#events >= 1"));
        Run("net:Disconnect()");
        Run("net:Connect('127.0.0.1', " + std::to_string(StartEcho(second)) + ")");
        ASSERT_TRUE(FramesUntil("#events >= 2"));
        engine.Step(DT);
        EXPECT_EQ(Events(), "connected|connected");
    }
}

TEST_F(NetworkManagerTest, AnUnresolvableHostReachesOnConnectFailed) {
    SocketClient::SetResolver([](const std::string&, std::string& error) {
        error = "unknown";
        return std::vector<std::string>{};
    });
    Run("net:Connect('nowhere.invalid', 9000)");
    engine.Step(DT);
    EXPECT_EQ(Events(), "failed");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "host invalid"));
}

// The timer manager of the host ticks once a second of frame time: a host that never answers
// fails about 8 seconds after Connect.
TEST_F(NetworkManagerTest, ANeverAnsweringHostFailsAfterAboutEightSecondsOfFrames) {
    LoopbackPeer silent(0);
    silent.Fill(3);
    Run("net:Connect('127.0.0.1', " + std::to_string(silent.Port()) + ")");
    constexpr double FRAME = 0.25;
    int frames = 0;
    while (Events().empty() && frames < 80) {
        engine.Step(FRAME);
        ++frames;
    }
    EXPECT_EQ(Events(), "failed");
    EXPECT_GE(frames * FRAME, 8.0);
    EXPECT_LE(frames * FRAME, 10.0);
}

TEST_F(NetworkManagerTest, DestroyingItLogsAndClosesTheConnection) {
    LoopbackPeer peer;
    Run("net:Connect('127.0.0.1', " + std::to_string(peer.Port()) + ")");
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(FramesUntil("#events >= 1"));
    AppFacade::Instance().RemoveManager<NetworkManager>();
    engine.Step(DT);
    EXPECT_TRUE(log.Contains("NetworkManager was destroy"));
    EXPECT_TRUE(peer.SeesEnd());
}

// A report made while no one waits (during a frame) ends the next wait between frames at once.
TEST(UnpacedWaitTest, AReportMadeBeforeTheWaitIsNotSleptThrough) {
    engine::BackgroundWork::Begin();
    engine::BackgroundWork::Wait(0);  // settle what came before
    engine::BackgroundWork::Notify();
    EXPECT_TRUE(engine::BackgroundWork::Wait(30));
    EXPECT_FALSE(engine::BackgroundWork::Wait(0));
    engine::BackgroundWork::End();
}

// A watched descriptor that turns readable is served by the waiting thread itself, which then
// sees the report its watcher makes; once unwatched, readable bytes no longer reach it.
TEST(UnpacedWaitTest, AWaitServesAWatchedDescriptorOnItsOwnThread) {
    struct PipeWatcher : engine::BackgroundWork::Watcher {
        int readEnd = -1;
        std::thread::id servedOn;
        int calls = 0;
        bool OnReadable() override {
            char byte = 0;
            while (::read(readEnd, &byte, 1) > 0) {}
            servedOn = std::this_thread::get_id();
            ++calls;
            engine::BackgroundWork::Notify();
            return true;
        }
    };
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    auto watcher = std::make_shared<PipeWatcher>();
    watcher->fd = ends[0];
    watcher->readEnd = ends[0];
    engine::BackgroundWork::Begin();
    engine::BackgroundWork::Wait(0);
    engine::BackgroundWork::Watch(watcher);
    EXPECT_EQ(::write(ends[1], "x", 1), 1);  // arrived while the frame ran
    EXPECT_TRUE(engine::BackgroundWork::Wait(30));
    EXPECT_EQ(watcher->calls, 1);
    EXPECT_EQ(watcher->servedOn, std::this_thread::get_id());

    engine::BackgroundWork::Unwatch(watcher.get());
    EXPECT_EQ(::write(ends[1], "y", 1), 1);
    EXPECT_FALSE(engine::BackgroundWork::Wait(0.05));
    EXPECT_EQ(watcher->calls, 1);
    engine::BackgroundWork::End();
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace
}  // namespace hearth::net_test
