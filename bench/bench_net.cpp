// The socket client through the Lua host, against a plain Asio client in the same run.
//
// round_trip_64B: 1000 round trips of a 64-byte frame with one message in flight, to the echo
//   game server on 127.0.0.1. Ours: Lua's Network.OnMessage sends the next frame (a ByteBuffer)
//   as each echo arrives, with the frame loop unpaced (an empty scene, no rendering, waiting for
//   the network between frames). Peer: a blocking write of the frame, then a blocking read of
//   the length and the body.
// receive_64MiB: a loopback sender writes 4096 frames of 16 KiB bodies as fast as it can. Ours:
//   each body reaches Network.OnMessage as a Lua string. Peer: blocking reads of the length and
//   the body. Each side connects once per run.
// The two sides run in turns, eleven times each after a warm-up, and each reports its median, so
// that a machine whose load drifts during the run slows both alike.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <asio.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BenchRunner.h"
#include "app/AppFacade.h"
#include "boot/HostComponents.h"
#include "app/NotiConst.h"
#include "dev/EchoServer.h"
#include "engine/AppFacts.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/mvc/Command.h"
#include "engine/mvc/Facade.h"
#include "net/NetworkManager.h"
#include "net/TimerManager.h"
#include "luahost/LuaManager.h"
#include "script/LuaRuntime.h"
#include "script/LuaState.h"

namespace {

namespace fs = std::filesystem;
using asio::ip::tcp;
using namespace hearth;

constexpr int ROUND_TRIPS = 1000;  // per iteration
constexpr std::size_t SMALL_BODY = 64;
constexpr std::size_t BULK_BODY = 16384;
constexpr int BULK_FRAMES = 4096;     // 64 MiB of bodies
constexpr int FRAME_LIMIT = 2000000;  // frames an iteration may take before it counts as failed
constexpr double FRAME_DT = 1.0 / 60;
constexpr int RUNS = 11;

std::vector<std::uint8_t> Frame(std::size_t size, std::uint8_t fill) {
    std::vector<std::uint8_t> f(2 + size, fill);
    f[0] = static_cast<std::uint8_t>(size >> 8);
    f[1] = static_cast<std::uint8_t>(size & 0xFF);
    return f;
}

// Writes BULK_FRAMES frames to each connection it accepts, then closes it.
class BulkSender {
public:
    BulkSender() : mAcceptor(mIo, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
        const auto one = Frame(BULK_BODY, 0x5A);
        for (int i = 0; i < BULK_FRAMES; ++i) mStream.insert(mStream.end(), one.begin(), one.end());
        mThread = std::thread([this] {
            for (;;) {
                asio::error_code ec;
                tcp::socket s(mIo);
                mAcceptor.accept(s, ec);
                if (ec || mStop) return;
                asio::write(s, asio::buffer(mStream), ec);
                s.shutdown(tcp::socket::shutdown_both, ec);
            }
        });
    }
    ~BulkSender() {
        mStop = true;
        // Wake the accept with a connection of our own.
        asio::error_code ec;
        tcp::socket poke(mIo);
        poke.connect(tcp::endpoint(asio::ip::address_v4::loopback(), Port()), ec);
        mThread.join();
    }
    int Port() const { return mAcceptor.local_endpoint().port(); }

private:
    asio::io_context mIo;
    tcp::acceptor mAcceptor;
    std::vector<std::uint8_t> mStream;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

class NoSplash : public engine::mvc::Command {
public:
    void Execute(const engine::mvc::Notification&) override {}
};

// The Lua host with the timer and network managers on an otherwise empty scene.
class Host {
public:
    Host() {
        engine::Log::SetConsole(false);
        mData = fs::temp_directory_path() / ("hearth-bench-net-" + std::to_string(::getpid()));
        fs::create_directories(mData);
        engine::AppFacts::Shared().SetWritableDataPath(mData.string());
        engine::RegisterEngineComponents();
        RegisterHostComponents();
        AppFacade& facade = AppFacade::Instance();
        facade.RegisterCommand<NoSplash>(NotiConst::SPLASH);
        facade.Startup(engine::Node::Create("Main"));
        facade.AddManager<TimerManager>();
        mLua = facade.AddManager<LuaManager>();
        facade.AddManager<NetworkManager>()->Initialize();
        mLua->StartState();
        mLua->StartFrameLoop();
        mEngine.Step(FRAME_DT);
    }
    ~Host() {
        mEngine.Clear();
        engine::mvc::Facade::ResetInstance();
        std::error_code ec;
        fs::remove_all(mData, ec);
    }
    void Run(const std::string& code) { mLua->GetState()->DoString(code, "=bench"); }
    double Number(const char* global) {
        lua_State* L = mLua->L();
        lua_getglobal(L, global);
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // Unpaced frames until the Lua global reaches `target`; false when it never does.
    bool FramesUntil(const char* global, double target) {
        for (int i = 0; i < FRAME_LIMIT; ++i) {
            if (Number(global) >= target) return true;
            mEngine.Step(FRAME_DT);
            mEngine.WaitBetweenFrames(FRAME_DT);
        }
        return false;
    }

private:
    fs::path mData;
    engine::Engine mEngine;
    LuaManager* mLua = nullptr;
};

dev::EchoServer& Echo() {
    static dev::EchoServer server;
    static bool started = [] {
        std::string error;
        return server.Start(0, error);
    }();
    (void)started;
    return server;
}

BulkSender& Sender() {
    static BulkSender sender;
    return sender;
}

template <class F>
double Seconds(F&& run) {
    auto start = std::chrono::steady_clock::now();
    if (!run()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct Samples {
    double ours = -1, peer = -1;
};

// Runs `ours` and `peer` in turns (one warm-up each, then RUNS each); -1 for a side that failed.
template <class Ours, class Peer>
Samples InTurns(Ours&& ours, Peer&& peer) {
    std::vector<double> a, b;
    bool ok = Seconds(ours) >= 0 && Seconds(peer) >= 0;
    for (int i = 0; ok && i < RUNS; ++i) {
        a.push_back(Seconds(ours));
        b.push_back(Seconds(peer));
        ok = a.back() >= 0 && b.back() >= 0;
    }
    return ok ? Samples{Median(a), Median(b)} : Samples{};
}

const Samples& RoundTrips() {
    static const Samples samples = [] {
        Host host;
        host.Run(R"lua(
          net = LuaHelper.GetNetManager()
          count, target, connected = 0, 0, 0
          local body = string.rep("r", 64)
          function send(data)
            local b = ByteBuffer.New()
            b:WriteBuffer(data)
            net:SendMessage(b)
          end
          Network = {
            OnConnected = function() connected = 1 end,
            OnMessage = function(data)
              count = count + 1
              if count < target then send(data) end
            end,
          }
          function kick(n) target = count + n; send(body) end
        )lua");
        host.Run("net:Connect('127.0.0.1', " + std::to_string(Echo().Port()) + ")");
        if (!host.FramesUntil("connected", 1)) return Samples{};

        asio::io_context io;
        tcp::socket s(io);
        s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(Echo().Port())));
        s.set_option(tcp::no_delay(true));
        const auto frame = Frame(SMALL_BODY, 'r');
        std::vector<std::uint8_t> body(SMALL_BODY);

        return InTurns(
            [&] {
                host.Run("kick(" + std::to_string(ROUND_TRIPS) + ")");
                return host.FramesUntil("count", host.Number("target"));
            },
            [&] {
                asio::error_code ec;
                for (int i = 0; i < ROUND_TRIPS && !ec; ++i) {
                    asio::write(s, asio::buffer(frame), ec);
                    std::uint8_t head[2];
                    if (!ec) asio::read(s, asio::buffer(head), ec);
                    body.resize(static_cast<std::size_t>(head[0]) << 8 | head[1]);
                    if (!ec) asio::read(s, asio::buffer(body), ec);
                }
                return !ec;
            });
    }();
    return samples;
}

const Samples& Receive() {
    static const Samples samples = [] {
        Host host;
        host.Run(R"lua(
          net = LuaHelper.GetNetManager()
          received = 0
          Network = { OnMessage = function(data) received = received + #data end }
        )lua");
        const double total = double(BULK_BODY) * BULK_FRAMES;
        const std::string connect = "received = 0; net:Connect('127.0.0.1', " + std::to_string(Sender().Port()) + ")";
        asio::io_context io;
        std::vector<std::uint8_t> body;
        return InTurns(
            [&] {
                host.Run(connect);
                return host.FramesUntil("received", total);
            },
            [&] {
                tcp::socket s(io);
                asio::error_code ec;
                s.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(Sender().Port())),
                          ec);
                std::size_t received = 0;
                for (int i = 0; i < BULK_FRAMES && !ec; ++i) {
                    std::uint8_t head[2];
                    asio::read(s, asio::buffer(head), ec);
                    body.resize(static_cast<std::size_t>(head[0]) << 8 | head[1]);
                    if (!ec) asio::read(s, asio::buffer(body), ec);
                    received += body.size();
                }
                return !ec && received == BULK_BODY * BULK_FRAMES;
            });
    }();
    return samples;
}

void Report(benchmark::State& state, double seconds, const char* what) {
    for (auto _ : state) {
        if (seconds < 0) {
            state.SkipWithError(what);
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void RoundTripOurs(benchmark::State& state) { Report(state, RoundTrips().ours, "our round trips stalled"); }
void RoundTripPeer(benchmark::State& state) { Report(state, RoundTrips().peer, "the plain client failed"); }
void ReceiveOurs(benchmark::State& state) { Report(state, Receive().ours, "the 64 MiB did not all reach Lua"); }
void ReceivePeer(benchmark::State& state) { Report(state, Receive().peer, "the plain client failed"); }

// One iteration each: the time of 1000 round trips, or of the whole 64 MiB.
BENCHMARK(RoundTripOurs)->Name("round_trip_64B/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RoundTripPeer)->Name("round_trip_64B/peer")->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReceiveOurs)->Name("receive_64MiB/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReceivePeer)->Name("receive_64MiB/peer")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

HEARTH_BENCH_MAIN()
