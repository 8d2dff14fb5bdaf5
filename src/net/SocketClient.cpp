#include "net/SocketClient.h"

#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <asio.hpp>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "engine/BackgroundWork.h"
#include "engine/Object.h"
#include "net/ByteBuffer.h"
#include "net/Converter.h"
#include "net/DisType.h"
#include "net/FrameAssembler.h"
#include "net/Protocal.h"
#include "net/TimerInfo.h"
#include "net/TimerManager.h"
#include "app/Util.h"

namespace hearth {

namespace {

using asio::ip::tcp;

// While a waiting frame loop has polled the socket this recently, the completion thread leaves
// reading it to the loop and only looks again this often: two threads woken by every arrival
// (each a kernel wake-up) were measured to cost a round trip more than the one that reads.
constexpr auto STAND_DOWN = std::chrono::milliseconds(100);
constexpr double STAND_DOWN_SECONDS = std::chrono::duration<double>(STAND_DOWN).count();

std::mutex gResolverLock;
SocketClient::Resolver gResolver;  // empty: the system's

std::vector<std::string> SystemResolve(const std::string& host, std::string& error) {
    asio::io_context io;
    tcp::resolver resolver(io);
    asio::error_code ec;
    auto results = resolver.resolve(host, "", ec);
    std::vector<std::string> out;
    if (ec) {
        error = ec.message();
        return out;
    }
    for (const auto& entry : results) {
        std::string address = entry.endpoint().address().to_string();
        if (std::find(out.begin(), out.end(), address) == out.end()) out.push_back(std::move(address));
    }
    return out;
}

std::vector<std::string> Resolve(const std::string& host, std::string& error) {
    SocketClient::Resolver resolver;
    {
        std::lock_guard guard(gResolverLock);
        resolver = gResolver;
    }
    return resolver ? resolver(host, error) : SystemResolve(host, error);
}

// No send coalescing, and the send and receive time-outs of the connection.
void SetOptions(tcp::socket& socket, asio::error_code& ec) {
    socket.set_option(tcp::no_delay(true), ec);
    if (ec) return;
    timeval limit{};
    limit.tv_sec = SocketClient::SOCKET_TIMEOUT_MS / 1000;
    limit.tv_usec = (SocketClient::SOCKET_TIMEOUT_MS % 1000) * 1000;
    for (int option : {SO_SNDTIMEO, SO_RCVTIMEO}) {
        if (::setsockopt(socket.native_handle(), SOL_SOCKET, option, &limit, sizeof limit) != 0) {
            ec = asio::error_code(errno, asio::system_category());
            return;
        }
    }
}

// One connection attempt and, once it succeeds, the connection. `connected` and `closed` are
// guarded by the client's lock; the socket, the receive buffer and the write queue belong to
// the completion thread once the attempt has been handed to it.
struct Connection {
    explicit Connection(asio::io_context& io) : socket(io), standDown(io) {}
    tcp::socket socket;
    asio::steady_timer standDown;          // the completion thread's next look while a frame loop reads
    std::vector<tcp::endpoint> endpoints;  // the addresses to try, of the first one's family
    std::size_t next = 0;                  // the address being tried
    std::array<std::uint8_t, SocketClient::MAX_READ> byteBuffer{};
    std::deque<std::vector<std::uint8_t>> writes;  // frames waiting; the front one is being written
    std::size_t queued = 0;  // frames handed to the completion thread, not yet written (under the lock)
    bool connected = false;
    std::atomic<bool> closed{false};  // written under the client's lock; read without it where noted
    std::shared_ptr<engine::BackgroundWork::Watcher> watcher;  // while connected (under the lock)
    std::shared_ptr<engine::BackgroundWork::Watcher> polled;   // the same, for good (completion thread)
};

}  // namespace

struct SocketClient::Impl : std::enable_shared_from_this<SocketClient::Impl> {
    explicit Impl(EventSink s) : sink(std::move(s)) {}

    // Reads that one turn at the socket makes at most, so that the lock is never held long.
    static constexpr int READS_AT_ONCE = 16;

    // Lets a frame loop waiting between frames read the connection itself (BackgroundWork), the
    // moment bytes arrive, instead of waiting for the completion thread to wake up and report.
    struct ReadWatcher : engine::BackgroundWork::Watcher {
        std::weak_ptr<Impl> owner;  // first: what it serves outlives the connection it serves
        std::weak_ptr<Connection> conn;
        bool OnReadable() override {
            std::shared_ptr<Impl> impl = owner.lock();
            std::shared_ptr<Connection> c = conn.lock();
            if (!impl || !c) return false;
            // Held: the completion thread is at the socket, and its report is on the way. This
            // wait then leaves the socket to it rather than poll it again while it reads (a
            // stream of bytes keeps it readable) or sleep on the lock.
            std::unique_lock guard(impl->lock, std::try_to_lock);
            return guard.owns_lock() && impl->ReadAvailable(c);
        }
    };

    // First member: it outlives every socket and the handlers that hold them.
    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::thread thread;
    EventSink sink;

    mutable std::mutex lock;
    std::shared_ptr<Connection> client;  // the current connection (under `lock`)
    FrameAssembler memStream;            // the reassembly buffer (under `lock`)
    std::atomic<std::uint64_t> received{0};
    engine::WeakRef<TimerManager> timerManager;
    std::shared_ptr<TimerInfo> timerInfo;

    // Under `lock`. Marks the connection as done, once: nothing it reports later is queued.
    static void MarkClosed(Connection& conn) {
        if (conn.closed) return;
        conn.closed = true;
        if (conn.watcher) engine::BackgroundWork::Unwatch(std::exchange(conn.watcher, nullptr).get());
        engine::BackgroundWork::End();
    }

    // Hands an event to the sink and wakes an unpaced frame loop waiting between frames.
    void Queue(int code, std::shared_ptr<ByteBuffer> data, bool wake = true) {
        sink(code, std::move(data));
        if (wake) engine::BackgroundWork::Notify();
    }

    // Completion thread ----------------------------------------------------------------------

    void StartConnect(const std::shared_ptr<Connection>& conn) {
        conn->socket.async_connect(conn->endpoints[conn->next],
                                   [this, conn](const asio::error_code& ec) { OnConnect(conn, ec); });
    }

    void OnConnect(const std::shared_ptr<Connection>& conn, const asio::error_code& ec) {
        std::lock_guard guard(lock);
        if (conn->closed) return;
        if (ec) {
            // The next address of the family, on a fresh socket; with none left the attempt
            // ends without a connection, which the time-out check reports.
            while (++conn->next < conn->endpoints.size()) {
                asio::error_code e;
                conn->socket.close(e);
                conn->socket.open(conn->endpoints[conn->next].protocol(), e);
                if (!e) SetOptions(conn->socket, e);
                if (!e) {
                    StartConnect(conn);
                    return;
                }
            }
            return;
        }
        conn->connected = true;
        auto watcher = std::make_shared<ReadWatcher>();
        watcher->fd = conn->socket.native_handle();
        watcher->owner = weak_from_this();
        watcher->conn = conn;
        conn->watcher = watcher;
        conn->polled = watcher;
        engine::BackgroundWork::Watch(std::move(watcher));
        // A partial frame of an earlier connection must not prefix this one's data.
        memStream.Clear();
        BeginRead(conn);
        Queue(Protocal::Connect, nullptr);
    }

    // Completion thread (the only one that starts Asio operations on the socket; the others
    // use its descriptor directly, under `lock`). The completion thread waits for bytes to read; whoever holds the lock when
    // they are there reads them (ReadAvailable): this thread, or a frame loop's thread waiting
    // between frames (ReadWatcher).
    void BeginRead(const std::shared_ptr<Connection>& conn) {
        conn->socket.async_wait(tcp::socket::wait_read,
                                [this, conn](const asio::error_code& ec) { OnReadable(conn, ec); });
    }

    void OnReadable(const std::shared_ptr<Connection>& conn, const asio::error_code& ec) {
        const bool served = !ec && conn->polled && conn->polled->PolledWithin(STAND_DOWN_SECONDS);
        std::unique_lock guard(lock, std::try_to_lock);
        if (!guard.owns_lock()) {
            // A waiting frame loop is reading (or the main thread is briefly at the client):
            // waiting for the lock would cost it a wake-up when it lets go. Asked again; the
            // wait is met at once while unread bytes remain.
            if (ec != asio::error::operation_aborted && !conn->closed) served ? LookLater(conn) : BeginRead(conn);
            return;
        }
        if (conn->closed) return;  // our own close (or a newer connection) ended it
        if (ec) return Lose(conn, DisType::Exception);
        // A frame loop waiting between frames reads what arrives (ReadWatcher), and wakes for
        // it anyway; this thread looks again later, and reads once no loop polls any more.
        if (served) return LookLater(conn);
        if (ReadAvailable(conn)) BeginRead(conn);
    }

    void LookLater(const std::shared_ptr<Connection>& conn) {
        conn->standDown.expires_after(STAND_DOWN);
        conn->standDown.async_wait([this, conn](const asio::error_code& ec) {
            if (ec || conn->closed) return;
            if (conn->polled->PolledWithin(STAND_DOWN_SECONDS))
                LookLater(conn);
            else
                BeginRead(conn);
        });
    }

    // Under `lock`: reads what has arrived, up to MAX_READ bytes a read, without waiting; every
    // frame it completes is queued. A read of no data (the peer closed) loses the connection as
    // Disconnect, a failed read or a failed append as Exception. False once the connection is done.
    bool ReadAvailable(const std::shared_ptr<Connection>& conn) {
        if (conn->closed) return false;
        bool queued = false;
        std::size_t got = 0;
        auto onFrame = [this, &queued](std::vector<std::uint8_t>& body) {
            Queue(Protocal::Message, std::make_shared<ByteBuffer>(std::move(body)), false);
            queued = true;
        };
        for (int reads = 0; reads < READS_AT_ONCE && !conn->closed; ++reads) {
            const ssize_t n =
                ::recv(conn->socket.native_handle(), conn->byteBuffer.data(), conn->byteBuffer.size(), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n < 0) {
                Lose(conn, DisType::Exception);
                break;
            }
            if (n == 0) {
                Lose(conn, DisType::Disconnect);
                break;
            }
            try {
                memStream.Append(std::span<const std::uint8_t>(conn->byteBuffer.data(), static_cast<std::size_t>(n)),
                                 onFrame);
            } catch (const std::exception&) {
                Lose(conn, DisType::Exception);
                break;
            }
            got += static_cast<std::size_t>(n);
            if (static_cast<std::size_t>(n) < conn->byteBuffer.size()) break;  // nothing more, most likely
        }
        // Counted once the frames are queued: whoever sees the count sees them. One wake-up for
        // the frames of the turn; a turn that completed none wakes no one.
        received += got;
        if (queued) engine::BackgroundWork::Notify();
        return !conn->closed;
    }

    // Under `lock`: the connection is lost; the event carries a writing buffer with the code.
    void Lose(const std::shared_ptr<Connection>& conn, DisType cause) {
        MarkClosed(*conn);
        // Closed on the completion thread, which alone works the socket through Asio; nothing
        // reads or writes it once it is marked closed.
        asio::post(io, [conn] {
            asio::error_code e;
            conn->standDown.cancel();
            conn->socket.close(e);
        });
        if (client == conn) client.reset();
        const int code = cause == DisType::Exception ? Protocal::Exception : Protocal::Disconnect;
        auto data = std::make_shared<ByteBuffer>();
        data->WriteShort(static_cast<std::uint16_t>(code));
        Queue(code, std::move(data));
    }

    void QueueWrite(const std::shared_ptr<Connection>& conn, std::vector<std::uint8_t> frame) {
        {
            std::lock_guard guard(lock);
            if (conn->closed) return;
        }
        conn->writes.push_back(std::move(frame));
        if (conn->writes.size() == 1) WriteNext(conn);
    }

    void WriteNext(const std::shared_ptr<Connection>& conn) {
        asio::async_write(conn->socket, asio::buffer(conn->writes.front()),
                          [this, conn](const asio::error_code& ec, std::size_t) { OnWrite(conn, ec); });
    }

    void OnWrite(const std::shared_ptr<Connection>& conn, const asio::error_code& ec) {
        if (ec) {
            bool ours = false;
            {
                std::lock_guard guard(lock);
                ours = conn->closed;
                conn->queued -= std::min(conn->queued, conn->writes.size());
            }
            // A write cut short by our own close is no error; a lost connection is reported by
            // the read that notices it.
            if (!ours) Util::LogError("OnWrite--->>>" + ec.message());
            conn->writes.clear();
            return;
        }
        conn->writes.pop_front();
        {
            std::lock_guard guard(lock);
            if (conn->queued > 0) --conn->queued;
        }
        if (!conn->writes.empty()) WriteNext(conn);
    }

    // The completion loop. It blocks between completions rather than poll for the next one:
    // a round trip's reply is read by the waiting frame loop itself (ReadWatcher) and its next
    // frame written by the sending thread, so this thread is off that path, and a polling thread
    // was measured (bench_net) to slow every round trip once the machine's cores are all busy.
    void Run() {
        ::pthread_setname_np(::pthread_self(), "hearth-socket");
        io.run();
    }
};

SocketClient::Resolver SocketClient::SetResolver(Resolver resolver) {
    std::lock_guard guard(gResolverLock);
    return std::exchange(gResolver, std::move(resolver));
}

SocketClient::SocketClient(EventSink sink) : m(std::make_shared<Impl>(std::move(sink))) {
    m->timerInfo = std::make_shared<TimerInfo>([this] { CheckConnectTimeout(); });
    m->thread = std::thread([impl = m.get()] { impl->Run(); });
}

SocketClient::~SocketClient() {
    // The entry may outlive us in the timer manager's list: it must not call back.
    m->timerInfo->callback = nullptr;
    if (TimerManager* timers = m->timerManager.Get()) timers->RemoveTimerEvent(m->timerInfo);
    Close();
    m->work.reset();
    m->io.stop();
    if (m->thread.joinable()) m->thread.join();
}

void SocketClient::OnRegister(TimerManager* timers) {
    // Before the thread has touched it or after; the connect completion empties it again.
    {
        std::lock_guard guard(m->lock);
        m->memStream.Clear();
    }
    m->timerManager = timers;
}

const std::shared_ptr<TimerInfo>& SocketClient::TimeoutEntry() const { return m->timerInfo; }

void SocketClient::Connect(const std::string& host, int port) {
    // Two connections must never feed one reassembly buffer: an earlier one goes first.
    Close();
    std::string why;
    std::vector<std::string> addresses = Resolve(host, why);
    if (addresses.empty()) {
        Util::LogError("host invalid");
        ConnectFailed();
        return;
    }
    std::string failure;
    try {
        if (port < 0 || port > 65535) throw std::invalid_argument("port " + std::to_string(port) + " is out of range");
        auto conn = std::make_shared<Connection>(m->io);
        for (const std::string& text : addresses) {
            tcp::endpoint endpoint(asio::ip::make_address(text), static_cast<unsigned short>(port));
            if (conn->endpoints.empty() || endpoint.protocol() == conn->endpoints.front().protocol())
                conn->endpoints.push_back(endpoint);
        }
        conn->socket.open(conn->endpoints.front().protocol());
        if (TimerManager* timers = m->timerManager.Get()) {
            m->timerInfo->tick = 0;
            m->timerInfo->delete_ = false;
            m->timerInfo->stop = false;
            timers->AddTimerEvent(m->timerInfo);
        }
        asio::error_code ec;
        SetOptions(conn->socket, ec);
        if (ec) throw asio::system_error(ec);
        {
            std::lock_guard guard(m->lock);
            m->client = conn;
            engine::BackgroundWork::Begin();
        }
        asio::post(m->io, [impl = m.get(), conn] {
            {
                std::lock_guard guard(impl->lock);
                if (conn->closed) return;
            }
            impl->StartConnect(conn);
        });
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!failure.empty()) {
        Util::LogError("connect failed: " + failure);
        ConnectFailed();
    }
}

void SocketClient::ConnectFailed() {
    Close();
    if (TimerManager* timers = m->timerManager.Get()) timers->RemoveTimerEvent(m->timerInfo);
    m->Queue(Protocal::ConnectFailed, nullptr);
}

void SocketClient::CheckConnectTimeout() {
    bool have = false;
    bool connected = false;
    {
        std::lock_guard guard(m->lock);
        have = m->client != nullptr;
        connected = have && m->client->connected;
    }
    // Connected, or closed meanwhile (Disconnect, a lost connection): nothing left to time.
    if (connected || !have) {
        if (TimerManager* timers = m->timerManager.Get()) timers->RemoveTimerEvent(m->timerInfo);
        return;
    }
    if (m->timerInfo->tick >= CONNECT_TIMEOUT) {
        Util::LogError("connect failed: TIMEOUT!");
        ConnectFailed();
    }
}

void SocketClient::SendMessage(std::span<const std::uint8_t> body) {
    if (body.size() > MAX_BODY) {
        Util::LogError("SendMessage: a body of " + std::to_string(body.size()) +
                       " bytes does not fit a frame (at most 65535 bytes); not sent");
        return;
    }
    std::vector<std::uint8_t> frame(FrameAssembler::HEADER_BYTES + body.size());
    const std::uint16_t length = Converter::GetBigEndian(static_cast<std::uint16_t>(body.size()));
    std::memcpy(frame.data(), &length, FrameAssembler::HEADER_BYTES);
    if (!body.empty()) std::memcpy(frame.data() + FrameAssembler::HEADER_BYTES, body.data(), body.size());
    std::shared_ptr<Connection> conn;
    int failure = 0;
    {
        std::lock_guard guard(m->lock);
        if (m->client && m->client->connected) conn = m->client;
        // Nothing waiting to be written: the frame is begun here, as a write that does not
        // block, which spares a round trip the completion thread's wake-up. What the socket does
        // not take at once, and every frame while something waits, is queued behind on the
        // completion thread, so frames never interleave. Under the lock: the completion thread
        // closes the socket only while it holds it, and a closed connection is never written.
        if (conn && conn->queued == 0 && !conn->closed) {
            const ssize_t n =
                ::send(conn->socket.native_handle(), frame.data(), frame.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n == static_cast<ssize_t>(frame.size())) return;
            if (n > 0) frame.erase(frame.begin(), frame.begin() + n);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) failure = errno;
        }
        if (conn && !failure) ++conn->queued;
    }
    if (!conn) {
        Util::LogError("client.connected----->>false");
        return;
    }
    if (failure) {
        // As a failed asynchronous write: logged; the read that notices the loss reports it.
        Util::LogError("OnWrite--->>>" + asio::error_code(failure, asio::system_category()).message());
        return;
    }
    asio::post(m->io, [impl = m.get(), conn, frame = std::move(frame)]() mutable {
        impl->QueueWrite(conn, std::move(frame));
    });
}

void SocketClient::Close() {
    std::shared_ptr<Connection> conn;
    {
        std::lock_guard guard(m->lock);
        conn = std::move(m->client);
        m->client.reset();
        if (conn) Impl::MarkClosed(*conn);
    }
    if (conn)
        asio::post(m->io, [conn] {
            asio::error_code e;
            conn->standDown.cancel();
            conn->socket.close(e);
        });
}

std::uint64_t SocketClient::BytesReceived() const { return m->received; }

bool SocketClient::IsConnected() const {
    std::lock_guard guard(m->lock);
    return m->client && m->client->connected;
}

}  // namespace hearth
