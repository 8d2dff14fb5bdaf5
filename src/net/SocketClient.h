#pragma once
// The framed TCP client of the network manager: one connection at a time, on standalone Asio
// with one completion thread of its own. Frames are a 2-byte big-endian body length and the body,
// both ways (FrameAssembler reassembles incoming ones). Results reach the main thread as events
// (code, ByteBuffer or null) through the sink, which the network manager points at its locked
// queue: 101 connected, 104 one message body, 103 the peer closed, 102 lost through an error,
// 105 the attempt failed or timed out (net/Protocal.h).
//
// Threading: Connect, SendMessage, Close and the time-out check run on the main thread. Every
// Asio operation on the socket (connect, waits, queued writes, close) is started on the
// completion thread. Reads and the first write of a frame go to the descriptor itself, always
// under the client's lock, so one thread at a time is at the socket: a frame is written at once
// by the sending thread, without waiting, when nothing is queued; what the socket does not take,
// and every frame while something is queued, is written in order by the completion thread after
// the previous one, so frames never interleave. Arrived bytes are read by the completion thread,
// or by a frame loop's thread waiting between frames (engine::BackgroundWork watches the
// socket), whichever comes first; one read is at most MAX_READ bytes. The sink is called from
// both threads. A connection closed by us (Close, a new Connect) queues nothing more, whatever
// its pending operations report afterwards.
//
// Time-out: while connecting, the timer manager (one tick a second) calls the check; after
// CONNECT_TIMEOUT ticks without a connection the attempt fails with 105.
//
// Ownership: owned by the network manager; owns its connection, its thread and its timer entry
// (unregistered when it goes). Asio stays in SocketClient.cpp.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace hearth {

class ByteBuffer;
class TimerInfo;
class TimerManager;

class SocketClient {
public:
    static constexpr int CONNECT_TIMEOUT = 8;       // timer ticks
    static constexpr std::size_t MAX_READ = 8192;   // bytes per read
    static constexpr std::size_t MAX_BODY = 65535;  // the most a 16-bit length can announce
    static constexpr int SOCKET_TIMEOUT_MS = 8000;  // send and receive time-outs

    using EventSink = std::function<void(int code, std::shared_ptr<ByteBuffer> data)>;
    // Name resolution: the numeric addresses ("127.0.0.1", "::1") of a host name, in the order
    // to try; empty when it has none (with a reason in `error`).
    using Resolver = std::function<std::vector<std::string>(const std::string& host, std::string& error)>;
    // Replaces the process-wide resolver (the system's by default; an empty one restores it) and
    // returns the previous one. Tests resolve names without asking DNS.
    static Resolver SetResolver(Resolver resolver);

    explicit SocketClient(EventSink sink);
    ~SocketClient();  // closes the connection (no event), stops and joins the completion thread
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Prepares the client: empties the reassembly buffer and takes the timer manager for the
    // connect time-out (null: attempts never time out).
    void OnRegister(TimerManager* timers);

    // Closes a connection that exists (no event for it), then resolves `host` and starts
    // connecting. An unresolvable host logs "host invalid" and queues 105; an error while
    // starting logs "connect failed: " and the reason and queues 105.
    void Connect(const std::string& host, int port);
    // Frames `body` and queues it for writing. Logs "client.connected----->>false" and drops it
    // while not connected; refuses a body longer than MAX_BODY with an error line.
    void SendMessage(std::span<const std::uint8_t> body);
    // Closes the connection, if any, and forgets it. Queues nothing.
    void Close();
    bool IsConnected() const;
    // Bytes read from connections so far, all connections together (any thread). Reads that
    // complete frames wake an unpaced frame loop's wait (engine::BackgroundWork) once.
    std::uint64_t BytesReceived() const;

    // The time-out check (the timer entry's callback; public for tests).
    void CheckConnectTimeout();
    const std::shared_ptr<TimerInfo>& TimeoutEntry() const;

private:
    // Close, unregister the time-out entry, queue 105.
    void ConnectFailed();

    struct Impl;
    std::shared_ptr<Impl> m;  // shared with the frame loop's wait while it reads (BackgroundWork)
};

}  // namespace hearth
