#pragma once
// Loopback servers for the HTTP client tests: a cpp-httplib server on its own thread with fault
// injection (error statuses, truncated bodies, bodies held back mid-way, stalls), a server that
// drops every connection before answering, and a port that refuses connections. All bind to
// 127.0.0.1 on an ephemeral port; every wait on the server side is bounded, so a test that fails
// half-way still ends.
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace hearth::test {

// Bytes 0..255 repeated with a twist, so that NULs and every byte value travel.
inline std::string BinaryBody(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return body;
}

// A latch the server's handlers wait on (bounded) until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // True when opened within `seconds`.
    bool WaitOpen(double seconds) {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return mOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
};

class HttpTestServer {
public:
    static constexpr std::size_t DATA_BYTES = 300 * 1024;
    static constexpr std::size_t SLOW_BYTES = 4 * 1024 * 1024;
    static constexpr double HOLD_SECONDS = 10;  // longest any handler waits for its gate

    // Routes:
    //   GET /data            DATA_BYTES of binary body
    //   GET /empty           200 with no body
    //   GET /redirect        302 to /data
    //   GET /redirect-file   302 to a file:// URL (must never be followed)
    //   GET /status/N        status N with the body "error page N"
    //   GET /truncated       declares DATA_BYTES, sends half, closes
    //   GET /slow            SLOW_BYTES: half at once, the rest when `slowGate` opens
    //   GET /stall           answers only when `stallGate` opens
    //   POST /echo           "<content type>\n<body>\n<value of field 'name'>"
    //   GET /pkg/...         files of the folder given to MountPackage
    HttpTestServer() : mData(BinaryBody(DATA_BYTES)), mSlow(BinaryBody(SLOW_BYTES)) {
        mServer.set_keep_alive_timeout(1);
        mServer.Get("/data", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(mData, "application/octet-stream");
        });
        mServer.Get("/empty",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        mServer.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/data"); });
        mServer.Get("/redirect-file",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
        mServer.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("error page " + std::string(req.matches[1]), "text/plain");
        });
        mServer.Get("/truncated", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(DATA_BYTES, "application/octet-stream",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset >= DATA_BYTES / 2) return false;  // drop the connection
                                         return sink.write(mData.data(), DATA_BYTES / 2);
                                     });
        });
        mServer.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(SLOW_BYTES, "application/octet-stream",
                                     [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         const std::size_t half = SLOW_BYTES / 2;
                                         if (offset < half) return sink.write(mSlow.data(), half);
                                         if (!slowGate.WaitOpen(HOLD_SECONDS)) return false;
                                         return sink.write(mSlow.data() + half, SLOW_BYTES - half);
                                     });
        });
        mServer.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            stallGate.WaitOpen(HOLD_SECONDS);
            res.set_content("late", "text/plain");
        });
        mServer.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "\n" + req.body + "\n" + req.get_param_value("name"),
                            "text/plain");
        });
        mPort = mServer.bind_to_any_port("127.0.0.1");
        mThread = std::thread([this] { mServer.listen_after_bind(); });
        WaitRunning(mServer);
    }

    // stop() before the accept loop has begun is lost, and the loop then never ends: wait for it.
    static void WaitRunning(const httplib::Server& server) {
        for (int i = 0; i < 500 && !server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~HttpTestServer() {
        slowGate.Open();
        stallGate.Open();
        mServer.stop();
        mThread.join();
    }

    bool MountPackage(const std::string& folder) { return mServer.set_mount_point("/pkg", folder); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    int Port() const { return mPort; }
    const std::string& Data() const { return mData; }
    const std::string& Slow() const { return mSlow; }

    Gate slowGate;
    Gate stallGate;

private:
    httplib::Server mServer;
    std::string mData;
    std::string mSlow;
    int mPort = -1;
    std::thread mThread;
};

// A socket bound to 127.0.0.1 that listens (when asked) or not: without listening, connecting
// is refused; listening, every connection is accepted and closed before any answer.
class RawPort {
public:
    explicit RawPort(bool acceptAndDrop) {
        mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        if (!acceptAndDrop) return;
        ::listen(mSocket, 8);
        mThread = std::thread([this] {
            while (!mStop) {
                pollfd fd{mSocket, POLLIN, 0};
                if (::poll(&fd, 1, 20) > 0) {
                    int client = ::accept(mSocket, nullptr, nullptr);
                    if (client >= 0) ::close(client);
                }
            }
        });
    }
    ~RawPort() {
        mStop = true;
        if (mThread.joinable()) mThread.join();
        ::close(mSocket);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }

private:
    int mSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace hearth::test
