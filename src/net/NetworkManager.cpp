#include "net/NetworkManager.h"

#include <exception>

#include "net/ByteBuffer.h"
#include "net/Protocal.h"
#include "net/SocketClient.h"
#include "net/TimerManager.h"
#include "app/AppFacade.h"
#include "app/Util.h"

namespace hearth {

std::mutex NetworkManager::m_lockObject;
std::deque<std::pair<int, std::shared_ptr<ByteBuffer>>> NetworkManager::mEvents;

NetworkManager::NetworkManager() = default;
NetworkManager::~NetworkManager() = default;

SocketClient& NetworkManager::Socket() {
    if (!socket) {
        socket = std::make_unique<SocketClient>(&NetworkManager::AddEvent);
        TimerManager* timers = facade ? facade->GetManager<TimerManager>() : nullptr;
        if (!timers) Util::LogWarning("NetworkManager: no TimerManager; connection attempts will not time out");
        socket->OnRegister(timers);
    }
    return *socket;
}

void NetworkManager::Initialize() {
    Socket();
    Manager::Initialize();
}

void NetworkManager::AddEvent(int code, std::shared_ptr<ByteBuffer> data) {
    {
        std::lock_guard guard(m_lockObject);
        mEvents.emplace_back(code, std::move(data));
    }
}

std::size_t NetworkManager::PendingEvents() {
    std::lock_guard guard(m_lockObject);
    return mEvents.size();
}

void NetworkManager::ClearEvents() {
    std::lock_guard guard(m_lockObject);
    mEvents.clear();
}

void NetworkManager::Connect(const std::string& host, int port) { Socket().Connect(host, port); }

void NetworkManager::Disconnect() {
    if (socket) socket->Close();
}

void NetworkManager::SendMessage(const std::shared_ptr<ByteBuffer>& buffer) {
    if (!buffer) {
        Util::LogError("NetworkManager.SendMessage: no buffer to send");
        return;
    }
    // Closed however this ends; a buffer made for reading, or closed already, is refused like
    // any other writer operation on it (a Lua error).
    struct CloseAtEnd {
        ByteBuffer& buffer;
        ~CloseAtEnd() { buffer.Close(); }
    } closeAtEnd{*buffer};
    Socket().SendMessage(buffer->WrittenBytes());
}

void NetworkManager::SendMessage(std::span<const std::uint8_t> bytes) { Socket().SendMessage(bytes); }

bool NetworkManager::IsConnected() const { return socket && socket->IsConnected(); }

void NetworkManager::OnUpdate() {
    for (;;) {
        std::pair<int, std::shared_ptr<ByteBuffer>> event;
        {
            std::lock_guard guard(m_lockObject);
            if (mEvents.empty()) break;
            event = std::move(mEvents.front());
            mEvents.pop_front();
        }
        Dispatch(event.first, event.second);
    }
}

void NetworkManager::Dispatch(int code, const std::shared_ptr<ByteBuffer>& data) {
    const char* function = nullptr;
    switch (code) {
    case Protocal::Message: function = "Network.OnMessage"; break;
    case Protocal::Connect: function = "Network.OnConnected"; break;
    case Protocal::ConnectFailed: function = "Network.OnConnectFailed"; break;
    case Protocal::Disconnect: function = "Network.OnDisconnected"; break;
    case Protocal::Exception: function = "Network.OnException"; break;
    default: return;  // unknown codes are dropped
    }
    // One event's Lua error is logged; the events after it are still delivered.
    try {
        if (code == Protocal::Message) {
            std::span<const std::uint8_t> body = data ? data->Bytes() : std::span<const std::uint8_t>();
            Util::CallLuaFunction(function, body);
        } else {
            Util::CallLuaFunction(function);
        }
    } catch (const std::exception& e) {
        Util::LogError(std::string(function) + ": " + e.what());
    }
}

void NetworkManager::OnDestroy() {
    socket.reset();  // closes the connection, the reassembly buffer and the client's thread
    Util::Log("NetworkManager was destroy");
}

}  // namespace hearth
