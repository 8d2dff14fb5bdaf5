// The socket client against real loopback peers: frames on the wire, reassembly over real
// reads, the connect time-out counted in timer ticks, how connections end and which events that
// queues, and a random-split soak. The client's events go to a recording sink; the timer
// manager is stepped by hand.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "NetSupport.h"
#include "TestSupport.h"
#include "dev/EchoServer.h"
#include "engine/BackgroundWork.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "net/Protocal.h"
#include "net/SocketClient.h"
#include "net/TimerManager.h"

namespace hearth::net_test {
namespace {

using Codes = std::vector<int>;

class SocketClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        timers = engine::Node::Create("main")->Add<TimerManager>();
        client.OnRegister(timers);
    }
    void TearDown() override { SocketClient::SetResolver({}); }

    // Connects to the peer and takes the connection on the peer's side: 101 queued.
    void ConnectTo(LoopbackPeer& peer) {
        const std::size_t before = events.Events().size();
        client.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(events.WaitFor(before + 1));
        ASSERT_EQ(events.Codes().back(), Protocal::Connect);
    }
    // Waits (bounded) until the client has read `total` bytes in all; the frames in them are
    // queued by then.
    void WaitBytes(std::uint64_t total) {
        for (int i = 0; i < 200 && client.BytesReceived() < total; ++i) engine::BackgroundWork::Wait(0.05);
        ASSERT_GE(client.BytesReceived(), total);
    }
    std::vector<std::string> Bodies() const {
        std::vector<std::string> out;
        for (const auto& e : events.Events())
            if (e.code == Protocal::Message) out.emplace_back(e.data->Bytes().begin(), e.data->Bytes().end());
        return out;
    }

    test::LogCapture log;
    engine::Engine engine;
    TimerManager* timers = nullptr;
    EventLog events;
    SocketClient client{events.Sink()};
};

TEST_F(SocketClientTest, BodiesGoOutAsFramesWithABigEndianLength) {
    LoopbackPeer peer;
    ConnectTo(peer);
    for (std::size_t size : {std::size_t{300}, std::size_t{0}, std::size_t{1}, std::size_t{65535}}) {
        SCOPED_TRACE(size);
        Bytes body(size);
        for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<std::uint8_t>(i * 7);
        client.SendMessage(body);
        const Bytes got = peer.Receive(2 + size);
        ASSERT_EQ(got.size(), 2 + size);
        EXPECT_EQ(got[0], size >> 8);
        EXPECT_EQ(got[1], size & 0xFF);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), got.begin() + 2));
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SocketClientTest, ABodyTooLongForItsLengthIsRefusedWithAnError) {
    LoopbackPeer peer;
    ConnectTo(peer);
    client.SendMessage(Bytes(65536, 'x'));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "65536 bytes does not fit a frame"));
    client.SendMessage(ToBytes("ok"));
    EXPECT_EQ(peer.Receive(4), Frame("ok"));  // nothing of the long body went out before it
}

// Many frames queued in one go, large enough to need several writes each: they arrive whole
// and in order, never interleaved.
TEST_F(SocketClientTest, QueuedFramesAreWrittenOneAfterAnother) {
    LoopbackPeer peer;
    ConnectTo(peer);
    std::vector<Bytes> bodies;
    for (int i = 0; i < 40; ++i) bodies.push_back(Bytes(i % 2 ? 60000 : 17, static_cast<std::uint8_t>('a' + i % 26)));
    for (const Bytes& b : bodies) client.SendMessage(b);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(peer.Receive(2 + bodies[i].size()), Frame(bodies[i]));
    }
}

TEST_F(SocketClientTest, FramesAreReassembledOverRealReads) {
    struct Case {
        const char* name;
        std::vector<Bytes> sends;                     // each one read completely before the next
        std::vector<std::vector<std::string>> after;  // all bodies queued after each send
    };
    const Bytes hello = Frame("hello");
    const Case cases[] = {
        {"two frames in one read", {Concat({Frame("first"), Frame("second")})}, {{"first", "second"}}},
        {"one frame in three reads",
         {Bytes(hello.begin(), hello.begin() + 1), Bytes(hello.begin() + 1, hello.begin() + 4),
          Bytes(hello.begin() + 4, hello.end())},
         {{}, {}, {"hello"}}},
        {"the 300-byte frame split after its length",
         {Bytes{0x01, 0x2C}, Bytes(300, 'q')},
         {{}, {std::string(300, 'q')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer;
        ConnectTo(peer);
        const std::uint64_t base = client.BytesReceived();
        const std::size_t first = Bodies().size();
        std::uint64_t sent = 0;
        for (std::size_t i = 0; i < c.sends.size(); ++i) {
            ASSERT_TRUE(peer.Send(c.sends[i]));
            sent += c.sends[i].size();
            WaitBytes(base + sent);
            const auto all = Bodies();
            EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(first), all.end()), c.after[i])
                << "after send " << i;
        }
        client.Close();
    }
}

// A dropped connection's partial frame must not prefix the next one's data, and the earlier
// connection, closed by the new Connect, reports nothing.
TEST_F(SocketClientTest, ANewConnectionClosesTheEarlierOneAndStartsWithAnEmptyBuffer) {
    LoopbackPeer first, second;
    ConnectTo(first);
    ASSERT_TRUE(first.Send(Bytes{0x00, 0x0A, 'a', 'b', 'c'}));  // 10 announced, 3 sent
    WaitBytes(5);
    ConnectTo(second);
    EXPECT_TRUE(first.SeesEnd());
    ASSERT_TRUE(first.Send(Bytes(7, 'z')));  // the rest of the old frame goes nowhere
    ASSERT_TRUE(second.Send(Frame("fresh")));
    WaitBytes(5 + 7);
    EXPECT_EQ(Bodies(), std::vector<std::string>{"fresh"});
    EXPECT_EQ(events.Codes(), (Codes{Protocal::Connect, Protocal::Connect, Protocal::Message}));
}

TEST_F(SocketClientTest, HowAConnectionEndsDecidesItsEvent) {
    struct Case {
        const char* name;
        void (*end)(LoopbackPeer&, SocketClient&);
        Codes events;  // after the connection's 101, up to the barrier's 101
    };
    const Case cases[] = {
        {"the peer closes: 103, once", [](LoopbackPeer& p, SocketClient&) { p.Close(); }, {Protocal::Disconnect}},
        {"the peer resets: 102", [](LoopbackPeer& p, SocketClient&) { p.Reset(); }, {Protocal::Exception}},
        {"we close: nothing", [](LoopbackPeer&, SocketClient& c) { c.Close(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer peer, barrier;
        const std::size_t before = events.Events().size();
        ConnectTo(peer);
        c.end(peer, client);
        if (!c.events.empty()) {
            ASSERT_TRUE(events.WaitFor(before + 2));
        }
        // A later connection's 101 comes after anything the ended one still had to report.
        ConnectTo(barrier);
        auto all = events.Events();
        Codes got;
        for (std::size_t i = before + 1; i + 1 < all.size(); ++i) got.push_back(all[i].code);
        EXPECT_EQ(got, c.events);
        for (std::size_t i = before + 1; i + 1 < all.size(); ++i) {
            // The lost-connection event carries a writing buffer with its code.
            ASSERT_NE(all[i].data, nullptr);
            EXPECT_FALSE(all[i].data->IsReading());
            EXPECT_EQ(all[i].data->ToBytes(), (Bytes{static_cast<std::uint8_t>(all[i].code), 0}));
        }
        client.Close();
    }
}

// A frame loop waiting between frames reads the socket itself while the socket's thread stands
// aside; once no wait polls it any more, the socket's thread reads again: frames and the end of
// the connection still arrive with nobody waiting.
TEST_F(SocketClientTest, TheSocketThreadReadsAgainOnceNoWaitPollsTheSocket) {
    LoopbackPeer peer;
    ConnectTo(peer);
    // Two waits at least a frame: the first returns at once for what moved before it, the
    // second polls the socket, so the socket's thread finds it polled when "again" arrives.
    for (const char* body : {"waited", "again"}) {
        const std::uint64_t total = client.BytesReceived() + 2 + std::strlen(body);
        ASSERT_TRUE(peer.Send(Frame(body)));
        for (int i = 0; i < 200 && (i < 2 || client.BytesReceived() < total); ++i) engine::BackgroundWork::Wait(0.05);
        ASSERT_GE(client.BytesReceived(), total);
    }
    ASSERT_TRUE(peer.Send(Frame("unwaited")));
    ASSERT_TRUE(events.WaitFor(4));  // no wait from here on
    peer.Close();
    ASSERT_TRUE(events.WaitFor(5));
    EXPECT_EQ(Bodies(), (std::vector<std::string>{"waited", "again", "unwaited"}));
    EXPECT_EQ(events.Codes().back(), Protocal::Disconnect);
}

TEST_F(SocketClientTest, SendingAfterADropIsLoggedAndQueuesNothing) {
    LoopbackPeer peer;
    ConnectTo(peer);
    peer.Close();
    ASSERT_TRUE(events.WaitFor(2));
    EXPECT_FALSE(client.IsConnected());
    client.SendMessage(ToBytes("late"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "client.connected----->>false"));
    EXPECT_EQ(events.Codes(), (Codes{Protocal::Connect, Protocal::Disconnect}));
}

TEST_F(SocketClientTest, AnUnresolvableHostQueuesConnectFailed) {
    int asked = 0;
    SocketClient::SetResolver([&](const std::string& host, std::string& error) {
        ++asked;
        EXPECT_EQ(host, "no-such-host.invalid");
        error = "not known";
        return std::vector<std::string>{};
    });
    client.Connect("no-such-host.invalid", 9000);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "host invalid"));
    EXPECT_EQ(events.Codes(), Codes{Protocal::ConnectFailed});
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(SocketClientTest, ABadPortFailsTheConnectAtOnce) {
    client.Connect("127.0.0.1", 70000);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "connect failed: port 70000 is out of range"));
    EXPECT_EQ(events.Codes(), Codes{Protocal::ConnectFailed});
}

// A listener whose accept queue is full never answers: the attempt fails when the time-out
// entry's tick count reaches 8, on the ninth timer pass.
TEST_F(SocketClientTest, AHostThatNeverAnswersFailsAfterEightTicks) {
    LoopbackPeer silent(0);
    silent.Fill(3);
    client.Connect("127.0.0.1", silent.Port());
    ASSERT_TRUE(timers->Objects().size() == 1 && timers->Objects()[0] == client.TimeoutEntry());
    int passes = 0;
    while (events.Events().empty() && passes < 20) {
        timers->Run();
        ++passes;
    }
    EXPECT_EQ(passes, SocketClient::CONNECT_TIMEOUT + 1);
    EXPECT_EQ(events.Codes(), Codes{Protocal::ConnectFailed});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "connect failed: TIMEOUT!"));
    EXPECT_TRUE(timers->Objects().empty());
    EXPECT_FALSE(client.IsConnected());
}

TEST_F(SocketClientTest, TheTimeoutEntryLeavesOnConnectOrDisconnect) {
    {
        SCOPED_TRACE("connected");
        LoopbackPeer peer;
        ConnectTo(peer);
        timers->Run();
        EXPECT_TRUE(timers->Objects().empty());
        client.Close();
    }
    {
        // Disconnecting while the attempt is pending ends it: no 105 later.
        SCOPED_TRACE("disconnected while connecting");
        LoopbackPeer silent(0);
        silent.Fill(3);
        const std::size_t before = events.Events().size();
        client.Connect("127.0.0.1", silent.Port());
        client.Close();
        for (int i = 0; i < 12; ++i) timers->Run();
        EXPECT_TRUE(timers->Objects().empty());
        EXPECT_EQ(events.Events().size(), before);
    }
}

TEST_F(SocketClientTest, EchoServerFaultsStillGiveWholeFramesInOrder) {
    struct Case {
        const char* name;
        dev::EchoFaults faults;
    };
    const Case cases[] = {{"split into one-byte writes", {true, 0, 0, 0}}, {"merged by three", {false, 3, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dev::EchoServer server;
        server.SetFaults(c.faults);
        std::string error;
        ASSERT_TRUE(server.Start(0, error)) << error;
        const std::size_t before = Bodies().size();
        client.Connect("127.0.0.1", server.Port());
        for (int i = 0; i < 200 && !client.IsConnected(); ++i) engine::BackgroundWork::Wait(0.05);
        ASSERT_TRUE(client.IsConnected());
        for (const char* body : {"one", "", "three"}) client.SendMessage(ToBytes(body));
        ASSERT_TRUE(events.WaitFor(events.Events().size() + 3));
        auto all = Bodies();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
                  (std::vector<std::string>{"one", "", "three"}));
        client.Close();
    }
}

// 100,000 frames from a real peer, written in chunks of random sizes: every body arrives, in
// order, once.
TEST_F(SocketClientTest, SoakOfRandomlySplitFramesLosesAndReordersNothing) {
    constexpr int FRAMES = 100000;
    LoopbackPeer peer;
    ConnectTo(peer);
    std::mt19937 rng(99);
    Bytes stream;
    std::vector<Bytes> bodies;
    for (int i = 0; i < FRAMES; ++i) {
        Bytes body(rng() % 200 + 1);
        for (auto& b : body) b = static_cast<std::uint8_t>(rng());
        const Bytes f = Frame(body);
        stream.insert(stream.end(), f.begin(), f.end());
        bodies.push_back(std::move(body));
    }
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = std::min<std::size_t>(stream.size() - at, rng() % 3000 + 1);
        ASSERT_TRUE(peer.Send(Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at),
                                    stream.begin() + static_cast<std::ptrdiff_t>(at + n))));
        at += n;
    }
    ASSERT_TRUE(events.WaitFor(1 + FRAMES, std::chrono::seconds(60)));
    const auto all = events.Events();
    ASSERT_EQ(all.size(), 1u + FRAMES);
    std::size_t mismatches = 0;
    for (int i = 0; i < FRAMES; ++i) {
        const auto& e = all[1 + static_cast<std::size_t>(i)];
        const auto bytes = e.data->Bytes();
        if (e.code != Protocal::Message || !std::equal(bytes.begin(), bytes.end(), bodies[i].begin(), bodies[i].end()))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
}

}  // namespace
}  // namespace hearth::net_test
