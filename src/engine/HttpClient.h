#pragma once
// The engine's HTTP client: GET to memory, GET written straight to a file, URL-encoded form POST,
// over http://, https:// and file:// URLs. All transfers share one curl multi handle, which is
// driven on the main thread and never blocks the frame: Poll does whatever socket work is ready
// and returns (host names resolve on curl's resolver thread). The exception is file://, which
// curl reads whole inside one Poll: the frame then waits for the local disk, never the network.
//
// As an engine service (Engine::GetService<HttpClient>()), the client polls itself at the start of
// every frame (the Input stage), so requests finish before components and tasks look at them in
// that frame. A standalone client (the packaged data reader's) is polled by its owner.
//
// Time-outs: a connect time-out and a low-speed limit, not a total time-out, so a large download
// on a slow but working network is never cut off, while a dead one fails. TLS peers and host
// names are always verified. Redirects are followed (http and https only, at most
// HttpOptions::maxRedirects).
//
// Ownership: requests are shared_ptrs held by the caller (see HttpRequest.h); the client keeps
// the transfers in flight and cancels what is left when it is destroyed ("HTTP client shut down").
// Threading: main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/HttpRequest.h"

namespace hearth::engine {

class DigestThread;

struct HttpOptions {
    double connectTimeout = 10;  // seconds to connect (TCP and TLS)
    long lowSpeedBytes = 1;      // a transfer below this many bytes per second ...
    long lowSpeedSeconds = 30;   // ... for this many whole seconds in a row fails
    long maxRedirects = 10;
};

using HttpFormFields = std::vector<std::pair<std::string, std::string>>;

enum class DownloadCheck { None, Md5 };

class HttpClient : public EngineService {
public:
    // The engine's client: polls itself at the Input stage of every frame of `engine`.
    explicit HttpClient(Engine& engine);
    // A client its owner polls.
    explicit HttpClient(const HttpOptions& options = {});
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Applies to requests started afterwards.
    void SetOptions(const HttpOptions& options) { mOptions = options; }
    const HttpOptions& Options() const { return mOptions; }

    // A body may be this long at most unless a request says less.
    static constexpr std::uint64_t NO_LIMIT = UINT64_MAX;

    // Each starts a request and returns it at once (never null). It starts moving at the next
    // Poll; one that cannot even start is returned done and failed. A body longer than
    // `maxBytes` (announced or as it arrives) fails the request at once, with nothing past the
    // limit kept: a server cannot make the host hold or write more than the caller expects.
    std::shared_ptr<HttpRequest> Get(const std::string& url, std::uint64_t maxBytes = NO_LIMIT);
    // The body goes to `path` as it arrives; see HttpRequest.h for when the file is touched.
    // With DownloadCheck::Md5 the bytes are hashed on a helper thread while they arrive, and the
    // request's Md5() gives the file's digest when it succeeds (no second pass over the file).
    // The helper thread is `digestThread` when given (many downloads share one), else the
    // request's own.
    std::shared_ptr<HttpRequest> Download(const std::string& url, const std::string& path,
                                          DownloadCheck check = DownloadCheck::None, std::uint64_t maxBytes = NO_LIMIT,
                                          const std::shared_ptr<DigestThread>& digestThread = nullptr);
    // Sends the fields URL-encoded, in the given order, as application/x-www-form-urlencoded.
    std::shared_ptr<HttpRequest> PostForm(const std::string& url, const HttpFormFields& fields);

    // Moves every transfer forward as far as it can without waiting, and ends the finished ones.
    void Poll();
    // Blocks up to `seconds` until some transfer has network activity (or curl's own timer is
    // due); false at once when nothing is in flight. For loops between frames (headless runs,
    // tests, the synchronous packaged data reader), never from inside a frame.
    bool WaitForActivity(double seconds);
    // Between two frames of an unpaced loop (a headless run): for up to `seconds`, waits for
    // network activity and moves the transfers forward at once, returning as soon as one of them
    // ends, so the frame that reacts to it comes without delay and a transfer's set-up and body
    // never wait for frame boundaries. True when one ended. Never from inside a frame.
    bool PumpBetweenFrames(double seconds);
    // Transfers in flight (started and not yet ended).
    std::size_t ActiveCount() const { return mActive.size(); }

    // "name=value&..." with both sides percent-encoded (unreserved characters kept).
    static std::string EncodeForm(const HttpFormFields& fields);

private:
    friend class HttpRequest;

    std::shared_ptr<HttpRequest> Start(HttpRequest::Kind kind, const std::string& url, const std::string& path,
                                       const std::string* postFields);
    // Takes a request's transfer out of the multi handle (the request frees its curl handle).
    void Detach(HttpRequest* request);

    Engine* mEngine = nullptr;
    int mHook = 0;
    HttpOptions mOptions;
    void* mMulti = nullptr;  // CURLM*
    std::unordered_set<HttpRequest*> mActive;
};

}  // namespace hearth::engine
