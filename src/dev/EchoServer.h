#pragma once
// A development game server: accepts TCP connections on 127.0.0.1 and echoes every frame it
// receives (a 2-byte big-endian body length, then the body) back to its sender, so client code
// can be tried against a real server. Used by `hearth echo`, the socket tests and the benchmark.
//
// Faults rehearse a bad network, for every connection:
//   split  each echoed frame goes out one byte per write (the client reassembles it);
//   merge  N > 1: frames are echoed in groups of N, each group in one write (frames of a group
//          that is not full yet wait for the rest: the client must send N before it waits);
//   drop   N > 0: the connection is closed after its Nth echo; frames after the Nth go unanswered;
//   delay  S seconds (at most 30) before each write.
//
// Safety: binds the loopback address only; frames are reassembled with the client's own rules.
// Threading: Start/Stop/SetFaults from one thread; connections are served on the server's own
// thread; the counters may be read from any thread.
#include <cstddef>
#include <memory>
#include <string>

namespace hearth::dev {

struct EchoFaults {
    bool split = false;
    int merge = 0;      // 0 or 1: every frame on its own
    int dropAfter = 0;  // 0: never
    double delay = 0;   // seconds
};

class EchoServer {
public:
    static constexpr double MAX_DELAY_SECONDS = 30;

    EchoServer();
    ~EchoServer();  // stops
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    // Listens on 127.0.0.1:`port` (0: a free port). False, with a one-line reason in `error`, when
    // the port cannot be bound. Returns once connections are accepted.
    bool Start(int port, std::string& error);
    // Closes the listener and every connection, and joins the server's thread.
    void Stop();
    bool IsRunning() const;
    int Port() const;

    // Faults for connections accepted from now on.
    void SetFaults(const EchoFaults& faults);
    // Reads faults from a JSON object: {"split": true, "merge": 3, "drop": 5, "delay": 0.5}, every
    // key optional. False with a reason naming the file and the key on a bad file.
    static bool LoadFaults(const std::string& file, EchoFaults& faults, std::string& error);

    // Connections accepted and frames echoed so far.
    std::size_t Connections() const;
    std::size_t FramesEchoed() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

}  // namespace hearth::dev
