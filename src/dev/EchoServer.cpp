/*
 * Accepts loopback TCP connections and sends each received frame back, optionally split, merged,
 * delayed or cut off after a number of frames. State runs one io_context on one thread; its accept
 * loop gives each connection a Session with a copy of the current faults. In a Session, Read feeds
 * the frame assembler, Echo gathers frames into groups, and WriteNext and WriteFrom send the
 * groups one after another. Sessions and their queues are used on that thread only and need no
 * lock, so Stop posts its closing work there and then joins.
 */
#include "dev/EchoServer.h"

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "net/Converter.h"
#include "net/FrameAssembler.h"

namespace hearth::dev {

namespace {

using asio::ip::tcp;
constexpr std::size_t READ_BYTES = 16384;

// One accepted connection: reads frames, echoes them through a queue of writes, one at a time.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const EchoFaults& faults, std::atomic<std::size_t>& echoed)
        : mSocket(std::move(socket)), mTimer(mSocket.get_executor()), mFaults(faults), mEchoed(echoed) {}

    void Begin() {
        asio::error_code ec;
        // Without this the system may hold small writes back and join them, which would undo the
        // one-byte pieces of `split`. A failure is ignored, as the echo works either way.
        mSocket.set_option(tcp::no_delay(true), ec);
        Read();
    }
    void Close() {
        asio::error_code ec;
        mTimer.cancel();
        mSocket.close(ec);
    }

private:
    void Read() {
        // The handler holds a shared pointer to the session, and so do the timer and write
        // handlers: a session lives as long as it has an operation pending. Begin therefore needs
        // a session already owned by a shared_ptr.
        mSocket.async_read_some(
            asio::buffer(mIn), [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                if (ec) return self->Close();
                self->mFrames.Append(std::span<const std::uint8_t>(self->mIn.data(), n),
                                     [&](const std::vector<std::uint8_t>& body) { self->Echo(body); });
                // Close may have run between the end of this read and its handler. Reading goes on
                // while writes are still queued.
                if (self->mSocket.is_open()) self->Read();
            });
    }

    void Echo(std::span<const std::uint8_t> body) {
        if (mFaults.dropAfter > 0 && mAccepted >= mFaults.dropAfter) return;  // past the drop: unanswered
        ++mAccepted;
        const std::uint16_t length = Converter::GetBigEndian(static_cast<std::uint16_t>(body.size()));
        const auto* head = reinterpret_cast<const std::uint8_t*>(&length);
        mGroup.bytes.insert(mGroup.bytes.end(), head, head + FrameAssembler::HEADER_BYTES);
        mGroup.bytes.insert(mGroup.bytes.end(), body.begin(), body.end());
        ++mGroup.frames;
        // The last frames before a drop must not wait for a full group. With merge 3 and drop 5,
        // frames 1 to 3 form one group and 4 and 5 are sent as a short one; otherwise they would
        // wait for a sixth frame that is never taken, and the connection would not close.
        const bool lastBeforeDrop = mFaults.dropAfter > 0 && mAccepted == mFaults.dropAfter;
        if (mGroup.frames >= std::max(1, mFaults.merge) || lastBeforeDrop) {
            mOut.push_back(std::move(mGroup));
            // Moving empties the bytes but leaves the frame count, so the group has to be reset
            // for the next frames.
            mGroup = {};
            // A size of 1 means nothing was being written or delayed. Otherwise the handler of the
            // current write takes the next group; a second write started now could mix its bytes
            // into the first.
            if (mOut.size() == 1) WriteNext();
        }
    }

    void WriteNext() {
        if (mOut.empty()) return;
        // The delay comes once before each group, not before each frame or each split byte. Close
        // cancels the timer, whose handler then gets an error and writes nothing.
        if (mFaults.delay > 0) {
            mTimer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(mFaults.delay)));
            mTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
                if (!ec) self->WriteFrom(0);
            });
        } else {
            WriteFrom(0);
        }
    }

    // Writes the front group from `offset`: all of it, or one byte when splitting.
    void WriteFrom(std::size_t offset) {
        // asio does not copy the bytes, so the front group must stay unchanged until the handler
        // runs. Echo only appends to the deque, which leaves references to its other elements
        // valid.
        const Group& group = mOut.front();
        const std::size_t count = mFaults.split ? 1 : group.bytes.size() - offset;
        asio::async_write(mSocket, asio::buffer(group.bytes.data() + offset, count),
                          [self = shared_from_this(), offset, count](const asio::error_code& ec, std::size_t) {
                              if (ec) return self->Close();
                              Group& front = self->mOut.front();
                              if (offset + count < front.bytes.size()) return self->WriteFrom(offset + count);
                              // Counted only once the whole group is out, so the drop check below
                              // closes the connection after the last frame was written, not merely
                              // queued.
                              self->mWritten += front.frames;
                              self->mEchoed += static_cast<std::size_t>(front.frames);
                              self->mOut.pop_front();
                              if (self->mFaults.dropAfter > 0 && self->mWritten >= self->mFaults.dropAfter)
                                  return self->Close();
                              self->WriteNext();
                          });
    }

    struct Group {
        std::vector<std::uint8_t> bytes;
        int frames = 0;
    };

    tcp::socket mSocket;
    asio::steady_timer mTimer;
    EchoFaults mFaults;
    std::atomic<std::size_t>& mEchoed;
    std::array<std::uint8_t, READ_BYTES> mIn{};
    FrameAssembler mFrames;
    Group mGroup;            // frames of a merge group still waiting for the rest
    std::deque<Group> mOut;  // writes waiting; the front one is being written
    int mAccepted = 0;       // frames taken for echoing
    int mWritten = 0;        // frames written back
};

}  // namespace

struct EchoServer::State {
    // Declared before the acceptor, so it is destroyed after it: the acceptor needs its context to
    // the end.
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::atomic<bool> running{false};
    int port = 0;
    std::mutex faultsLock;
    EchoFaults faults;
    std::atomic<std::size_t> connections{0};
    std::atomic<std::size_t> echoed{0};
    std::vector<std::weak_ptr<Session>> sessions;  // server thread only

    void Accept() {
        acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
            if (ec) return;  // the listener closed
            ++connections;
            EchoFaults now;
            {
                // SetFaults runs on another thread, hence the lock. The session gets this copy, so
                // new faults affect only connections accepted later.
                std::lock_guard guard(faultsLock);
                now = faults;
            }
            auto session = std::make_shared<Session>(std::move(socket), now, echoed);
            // The list holds weak pointers, so a finished session frees itself; its dead entry is
            // removed when the next connection arrives.
            std::erase_if(sessions, [](const std::weak_ptr<Session>& s) { return s.expired(); });
            sessions.push_back(session);
            session->Begin();
            Accept();
        });
    }
};

EchoServer::EchoServer() : mState(std::make_unique<State>()) {}

EchoServer::~EchoServer() { Stop(); }

bool EchoServer::Start(int port, std::string& error) {
    if (mState->running) {
        error = "the echo server is already running";
        return false;
    }
    if (port < 0 || port > 65535) {
        error = "port " + std::to_string(port) + " is out of range";
        return false;
    }
    asio::error_code ec;
    tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port));
    tcp::acceptor& acceptor = mState->acceptor;
    acceptor.open(endpoint.protocol(), ec);
    // Each step runs only if the ones before it succeeded, so `ec` still holds the first failure
    // when the message is built. The close after that overwrites `ec`, and it lets a later Start
    // open the acceptor again.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message();
        acceptor.close(ec);
        return false;
    }
    mState->port = acceptor.local_endpoint(ec).port();
    // After an earlier run has ended, the context stays stopped and run() would return at once
    // without this. Accept comes before the thread starts for a like reason: with no work pending,
    // run() returns immediately.
    mState->io.restart();
    mState->Accept();
    mState->running = true;
    mState->thread = std::thread([state = mState.get()] { state->io.run(); });
    return true;
}

void EchoServer::Stop() {
    // The exchange lets one call through; a repeated Stop, or the destructor after it, returns
    // here and does not join twice.
    if (!mState->running.exchange(false)) return;
    asio::post(mState->io, [state = mState.get()] {
        asio::error_code ec;
        state->acceptor.close(ec);
        for (auto& weak : state->sessions)
            if (auto session = weak.lock()) session->Close();
        state->sessions.clear();
    });
    mState->thread.join();
}

bool EchoServer::IsRunning() const { return mState->running; }
// Keeps the last bound port after Stop, and is 0 before the first successful Start.
int EchoServer::Port() const { return mState->port; }

void EchoServer::SetFaults(const EchoFaults& faults) {
    std::lock_guard guard(mState->faultsLock);
    mState->faults = faults;
}

std::size_t EchoServer::Connections() const { return mState->connections; }
// State is made once, so both counters run on across Stop and Start.
std::size_t EchoServer::FramesEchoed() const { return mState->echoed; }

bool EchoServer::LoadFaults(const std::string& file, EchoFaults& faults, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded()) {
        error = file + ": not valid JSON";
        return false;
    }
    if (!doc.is_object()) {
        error = file + ": expected an object of faults ({\"split\": true, \"merge\": 3, \"drop\": 5, \"delay\": 0.5})";
        return false;
    }
    // Keys may be combined here, and a key left out keeps its default. The caller's `faults` is
    // replaced only after the whole object has passed.
    EchoFaults loaded;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& value = it.value();
        auto fail = [&](const std::string& why) {
            error = file + ": \"" + key + "\" " + why;
            return false;
        };
        if (key == "split") {
            if (!value.is_boolean()) return fail("must be true or false");
            loaded.split = value.get<bool>();
        } else if (key == "merge" || key == "drop") {
            // The range is tested as long long before narrowing to int. A merge of 0 acts like 1,
            // and a drop of 0 means no drop.
            if (!value.is_number_integer() || value.get<long long>() < 0 || value.get<long long>() > 1000000)
                return fail("must be a whole number of frames from 0 to 1000000");
            (key == "merge" ? loaded.merge : loaded.dropAfter) = value.get<int>();
        } else if (key == "delay") {
            if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > MAX_DELAY_SECONDS)
                return fail("must be seconds from 0 to " + std::to_string(static_cast<int>(MAX_DELAY_SECONDS)));
            loaded.delay = value.get<double>();
        } else {
            error = file + ": unknown key \"" + key + "\" (split, merge, drop, delay)";
            return false;
        }
    }
    faults = loaded;
    return true;
}

}  // namespace hearth::dev
