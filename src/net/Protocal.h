#pragma once
// The event codes that the socket client queues for the network manager, one per kind of
// event; the network manager's drain calls one Lua function per code ("Network.On...").
namespace hearth {

struct Protocal {
    static constexpr int Connect = 101;        // connection established
    static constexpr int Exception = 102;      // connection lost through an error
    static constexpr int Disconnect = 103;     // connection closed by the peer (a read gave no data)
    static constexpr int Message = 104;        // one complete message body arrived
    static constexpr int ConnectFailed = 105;  // the attempt failed or timed out
};

}  // namespace hearth
