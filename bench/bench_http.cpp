// Download of a 64 MiB file from a loopback HTTP server into a file: the engine's HTTP client,
// driven by unpaced engine frames, against the curl command (`curl -s -o FILE URL`) fetching the
// same URL from the same server in the same run. Each side writes its own file in a temporary
// folder (removed at exit) and checks the size it got.
//
// The server is a minimal HTTP/1.1 responder on 127.0.0.1 (ephemeral port) that sends the body
// from memory with "Connection: close", so both sides pay the same connection set-up per run.
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "BenchRunner.h"
#include "engine/Engine.h"
#include "engine/HttpClient.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t FILE_BYTES = std::size_t{64} << 20;
constexpr double DOWNLOAD_LIMIT_SECONDS = 60;  // a run that takes longer is reported as an error
constexpr double FRAME_DT = 1.0 / 60;

// Serves FILE_BYTES at any path, one connection at a time, until destroyed.
class LoopbackServer {
public:
    explicit LoopbackServer(const std::string& body) : mBody(body) {
        mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        ::listen(mSocket, 16);
        mThread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer() {
        mStop = true;
        mThread.join();
        ::close(mSocket);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/64MiB.bin"; }

private:
    void Serve() {
        while (!mStop) {
            pollfd fd{mSocket, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0) continue;
            int client = ::accept(mSocket, nullptr, nullptr);
            if (client < 0) continue;
            if (ReadRequest(client)) {
                const std::string head =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    std::to_string(mBody.size()) + "\r\nConnection: close\r\n\r\n";
                if (SendAll(client, head.data(), head.size())) SendAll(client, mBody.data(), mBody.size());
            }
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }
    // Reads up to the end of the request head (bounded in size and time).
    static bool ReadRequest(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd fd{client, POLLIN, 0};
            if (::poll(&fd, 1, 5000) <= 0) return false;
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return false;
            head.append(buffer, static_cast<std::size_t>(got));
        }
        return head.find("\r\n\r\n") != std::string::npos;
    }
    static bool SendAll(int client, const char* data, std::size_t size) {
        while (size > 0) {
            ssize_t sent = ::send(client, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    const std::string& mBody;
    int mSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

struct Setup {
    Setup() {
        mFolder = fs::temp_directory_path() / ("hearth-bench-http-" + std::to_string(getpid()));
        fs::create_directories(mFolder);
        mBody.resize(FILE_BYTES);
        std::mt19937_64 rng(20240602);
        for (std::size_t i = 0; i + 8 <= mBody.size(); i += 8) {
            std::uint64_t v = rng();
            std::memcpy(&mBody[i], &v, 8);
        }
        mServer = std::make_unique<LoopbackServer>(mBody);
    }
    ~Setup() {
        mServer.reset();
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }
    std::string Path(const char* name) const { return (mFolder / name).string(); }

    fs::path mFolder;
    std::string mBody;
    std::unique_ptr<LoopbackServer> mServer;
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

bool HasSize(const std::string& path) {
    std::error_code ec;
    return fs::file_size(path, ec) == FILE_BYTES && !ec;
}

void Ours(benchmark::State& state) {
    Setup& setup = Shared();
    hearth::engine::Engine engine;
    auto& http = engine.GetService<hearth::engine::HttpClient>();
    const std::string path = setup.Path("ours.bin");
    for (auto _ : state) {
        auto request = http.Download(setup.mServer->Url(), path);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(DOWNLOAD_LIMIT_SECONDS);
        // Unpaced frames: between two frames the loop waits for network activity, not a clock.
        while (!request->IsDone() && std::chrono::steady_clock::now() < deadline) {
            engine.Step(FRAME_DT);
            http.WaitForActivity(0.01);
        }
        if (!request->IsSucceeded() || request->BytesReceived() != FILE_BYTES || !HasSize(path)) {
            state.SkipWithError(("download failed: " + request->Error()).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FILE_BYTES));
}

void Peer(benchmark::State& state) {
    Setup& setup = Shared();
    const std::string path = setup.Path("peer.bin");
    const std::string command = "curl -s --max-time " + std::to_string(static_cast<int>(DOWNLOAD_LIMIT_SECONDS)) +
                                " -o '" + path + "' '" + setup.mServer->Url() + "'";
    for (auto _ : state) {
        int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !HasSize(path)) {
            state.SkipWithError("the curl command failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FILE_BYTES));
}

// The peer is a subprocess: wall-clock time on both sides.
BENCHMARK(Ours)->Name("download_64MiB/ours")->UseRealTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(Peer)->Name("download_64MiB/peer")->UseRealTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace

HEARTH_BENCH_MAIN()
