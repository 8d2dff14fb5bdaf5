#pragma once
// A static content server for development and tests: serves a folder tree over HTTP on
// 127.0.0.1 (cpp-httplib, its own threads), so a packed server tree can be installed and updated
// from like a real content server. Query strings ("?r=...") are ignored for file lookup.
//
// Faults rehearse bad networks: each rule matches request paths by a glob ("*" any run of
// characters, "?" one character; "/android/*.ab") and, while it has uses left, changes the answer.
// The first matching rule with uses left applies; each request it changes uses one.
//
// Safety: only files inside the root are served (no "..", no symbolic link leading out); it
// binds to the loopback address only.
// Threading: Start/Stop/SetFaults from one thread; requests are answered on the server's threads;
// the counters may be read from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hearth::dev {

struct FaultRule {
    enum class Kind {
        Status,      // answer with `status` (and a short text body)
        Drop,        // close the connection without an answer
        Truncate,    // announce the full length, send the first `bytes` bytes, close
        Delay,       // wait `seconds` (bounded), then answer normally
        WrongBytes,  // the right length, some bytes changed ("times": 1 on a manifest: wrong once)
        Overlong,    // the file, then `bytes` more filler bytes, with no length announced
        Huge,        // a body of `bytes` bytes (the file, then filler lines), its length announced
    };
    std::string pattern;  // glob on the request path
    Kind kind = Kind::Status;
    int status = 500;
    std::uint64_t bytes = 0;
    double seconds = 0;
    int times = -1;  // how many requests it changes; -1: every one
};

class ContentServer {
public:
    ContentServer();
    ~ContentServer();  // stops
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Serves `root` on 127.0.0.1:`port` (0: a free port). False, with a one-line reason in
    // `error`, when the folder is missing or the port cannot be bound. Returns once the server
    // accepts connections.
    bool Start(const std::string& root, int port, std::string& error);
    void Stop();
    bool IsRunning() const;
    int Port() const;
    // "http://127.0.0.1:PORT"
    std::string BaseUrl() const;

    // Replaces the rules (counts of uses start again).
    void SetFaults(std::vector<FaultRule> rules);
    // Reads rules from a JSON file: [{"path": "/android/*.ab", "status": 503, "times": 1},
    // {"path": "/data/*", "drop": true}, {"path": "...", "truncate": 1000}, {"path": "...",
    // "delay": 0.5}, {"path": "...", "wrong": true}, {"path": "...", "overlong": 1073741824},
    // {"path": "/android/version.txt", "huge": 1073741824}]. Overlong and huge bodies are made
    // as they are sent, never held whole. False with a reason naming the file and the
    // rule on a bad file.
    static bool LoadFaults(const std::string& file, std::vector<FaultRule>& rules, std::string& error);

    // Requests seen for a path (query ignored), whatever was answered; and in all.
    std::size_t RequestCount(const std::string& path) const;
    std::size_t TotalRequests() const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

}  // namespace hearth::dev
