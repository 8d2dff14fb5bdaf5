#pragma once
// Helpers of the socket tests: a hand-driven loopback peer (one listener, one accepted
// connection, blocking calls bounded by a poll time-out), an event log to use as the socket
// client's sink, and frame building. Everything stays on 127.0.0.1.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "net/ByteBuffer.h"

namespace hearth::net_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A frame: the body's length big-endian, then the body.
inline Bytes Frame(const Bytes& body) {
    Bytes out{static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size() & 0xFF)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
inline Bytes Frame(const std::string& body) { return Frame(ToBytes(body)); }

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

constexpr int PEER_WAIT_MS = 5000;  // the longest any blocking peer call waits

class LoopbackPeer {
public:
    // backlog 0 with the queue filled by Fill() makes a host that never answers a connect.
    explicit LoopbackPeer(int backlog = 16) {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        ::listen(mListener, backlog);
    }
    ~LoopbackPeer() {
        Close();
        for (int fd : mFillers) ::close(fd);
        ::close(mListener);
    }
    int Port() const { return mPort; }

    // Takes the next connection; false when none came in time.
    bool Accept() {
        pollfd fd{mListener, POLLIN, 0};
        if (::poll(&fd, 1, PEER_WAIT_MS) <= 0) return false;
        Close();
        mClient = ::accept(mListener, nullptr, nullptr);
        if (mClient >= 0) {
            int yes = 1;
            ::setsockopt(mClient, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        }
        return mClient >= 0;
    }
    // Connections that are never accepted, so that a later connect finds the queue full.
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(mPort));
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            mFillers.push_back(fd);
        }
    }
    bool Send(const Bytes& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            ssize_t n = ::send(mClient, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Exactly `count` bytes; fewer when the connection ends or nothing comes in time.
    Bytes Receive(std::size_t count) {
        Bytes out;
        std::uint8_t buffer[4096];
        while (out.size() < count) {
            pollfd fd{mClient, POLLIN, 0};
            if (::poll(&fd, 1, PEER_WAIT_MS) <= 0) break;
            ssize_t n = ::recv(mClient, buffer, std::min(sizeof buffer, count - out.size()), 0);
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    // True when the client closed its side (end of stream) within the wait.
    bool SeesEnd() {
        std::uint8_t byte;
        pollfd fd{mClient, POLLIN, 0};
        if (::poll(&fd, 1, PEER_WAIT_MS) <= 0) return false;
        return ::recv(mClient, &byte, 1, 0) == 0;
    }
    void Close() {
        if (mClient >= 0) ::close(mClient);
        mClient = -1;
    }
    // Closes with a reset instead of an orderly end.
    void Reset() {
        linger hard{1, 0};
        ::setsockopt(mClient, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        Close();
    }

private:
    int mListener = -1;
    int mClient = -1;
    int mPort = 0;
    std::vector<int> mFillers;
};

// The socket client's events, recorded from any thread.
class EventLog {
public:
    struct Event {
        int code;
        std::shared_ptr<ByteBuffer> data;
    };
    auto Sink() {
        return [this](int code, std::shared_ptr<ByteBuffer> data) {
            {
                std::lock_guard guard(mLock);
                mEvents.push_back({code, std::move(data)});
            }
            mChanged.notify_all();
        };
    }
    // Waits until `count` events are recorded; false when they did not come in time.
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(PEER_WAIT_MS)) {
        std::unique_lock guard(mLock);
        return mChanged.wait_for(guard, limit, [&] { return mEvents.size() >= count; });
    }
    std::vector<Event> Events() const {
        std::lock_guard guard(mLock);
        return mEvents;
    }
    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const Event& e : Events()) out.push_back(e.code);
        return out;
    }

private:
    mutable std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<Event> mEvents;
};

}  // namespace hearth::net_test
