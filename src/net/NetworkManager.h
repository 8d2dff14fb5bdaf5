#pragma once
// The network manager: Lua's one way to the game server. It owns the socket client (made on
// first use) and drains the events the client queues, once a frame on the main thread, into the
// Lua functions "Network.OnConnected" (101), "Network.OnException" (102),
// "Network.OnDisconnected" (103), "Network.OnMessage" (104, the body as a Lua string) and
// "Network.OnConnectFailed" (105); other codes are dropped.
//
// Ownership: a manager component on the facade's main node. The event queue and its lock are
// shared by every NetworkManager and live for the whole process.
// Threading: AddEvent from any thread (the socket's completion thread queues through it); the
// rest on the main thread. No Lua call is made while the queue's lock is held.
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "app/Manager.h"

namespace hearth {

class ByteBuffer;
class SocketClient;

class NetworkManager : public Manager {
public:
    NetworkManager();
    ~NetworkManager() override;

    // Prepares the client: its reassembly buffer and the connect time-out on the timer manager.
    void Initialize() override;
    // Queues an event (code, buffer or null) under the lock.
    static void AddEvent(int code, std::shared_ptr<ByteBuffer> data);
    // Starts connecting (SocketClient::Connect).
    void Connect(const std::string& host, int port);
    // Closes the connection; no event is queued.
    void Disconnect();
    // Frames and sends the buffer's bytes, then closes the buffer (in every case). A buffer made
    // for reading, or already closed, throws std::logic_error (after it is closed).
    void SendMessage(const std::shared_ptr<ByteBuffer>& buffer);
    // Frames and sends the bytes as they are.
    void SendMessage(std::span<const std::uint8_t> bytes);
    bool IsConnected() const;

    // The client, made and prepared on first use.
    SocketClient& Socket();
    // Events waiting (tests).
    static std::size_t PendingEvents();
    // Drops every waiting event (tests: a fresh queue per case).
    static void ClearEvents();

protected:
    // Every frame: delivers the queued events, including those queued meanwhile, in order.
    void OnUpdate() override;
    // Closes the connection and logs "NetworkManager was destroy".
    void OnDestroy() override;

private:
    void Dispatch(int code, const std::shared_ptr<ByteBuffer>& data);

    std::unique_ptr<SocketClient> socket;

    static std::mutex m_lockObject;
    static std::deque<std::pair<int, std::shared_ptr<ByteBuffer>>> mEvents;
};

}  // namespace hearth
