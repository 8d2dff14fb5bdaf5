#include "engine/HttpClient.h"
#include "engine/StreamDigest.h"

#include "engine/CurlLibrary.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/Log.h"

namespace hearth::engine {
namespace {

// Larger than curl's 16 KiB default: fewer callbacks and file writes per frame on fast links.
constexpr long RECEIVE_BUFFER_BYTES = 128 * 1024;
constexpr const char* USER_AGENT = "Hearth";
// Only the schemes the host uses; a redirect may never lead to a local file.
constexpr const char* PROTOCOLS = "http,https,file";
constexpr const char* REDIRECT_PROTOCOLS = "http,https";

long Milliseconds(double seconds) { return seconds <= 0 ? 0 : static_cast<long>(std::ceil(seconds * 1000.0)); }

}  // namespace

// curl is opened with the first transfer, not with the client: most runs fetch nothing.
HttpClient::HttpClient(const HttpOptions& options) : mOptions(options) {}

HttpClient::HttpClient(Engine& engine) : HttpClient(HttpOptions{}) {
    mEngine = &engine;
    mHook = engine.AddStageHook(Stage::Input, [this] { Poll(); });
}

HttpClient::~HttpClient() {
    if (mEngine) mEngine->RemoveStageHook(mHook);
    std::vector<HttpRequest*> left(mActive.begin(), mActive.end());
    for (HttpRequest* request : left) {
        request->Fail("HTTP client shut down");
        request->mClient = nullptr;
    }
    if (mMulti) Curl().curl_multi_cleanup(static_cast<CURLM*>(mMulti));
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, std::uint64_t maxBytes) {
    auto request = Start(HttpRequest::Kind::Get, url, {}, nullptr);
    request->mMaxBytes = maxBytes;
    return request;
}

std::shared_ptr<HttpRequest> HttpClient::Download(const std::string& url, const std::string& path, DownloadCheck check,
                                                  std::uint64_t maxBytes,
                                                  const std::shared_ptr<DigestThread>& digestThread) {
    if (path.empty()) {
        auto request = std::make_shared<HttpRequest>(HttpRequest::Key{}, this, HttpRequest::Kind::Download, url, path);
        request->Fail("no file path given for the download");
        return request;
    }
    auto request = Start(HttpRequest::Kind::Download, url, path, nullptr);
    request->mMaxBytes = maxBytes;
    // No byte moves before the next Poll, so the digest sees the whole body.
    if (check == DownloadCheck::Md5 && !request->IsDone())
        request->mDigest = std::make_unique<StreamDigest>(digestThread);
    return request;
}

std::shared_ptr<HttpRequest> HttpClient::PostForm(const std::string& url, const HttpFormFields& fields) {
    const std::string body = EncodeForm(fields);
    return Start(HttpRequest::Kind::PostForm, url, {}, &body);
}

std::string HttpClient::EncodeForm(const HttpFormFields& fields) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    auto append = [](std::string& out, const std::string& text) {
        for (unsigned char c : text) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += HEX[c >> 4];
                out += HEX[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        append(out, name);
        out += '=';
        append(out, value);
    }
    return out;
}

std::shared_ptr<HttpRequest> HttpClient::Start(HttpRequest::Kind kind, const std::string& url, const std::string& path,
                                               const std::string* postFields) {
    auto request = std::make_shared<HttpRequest>(HttpRequest::Key{}, this, kind, url, path);
    if (!mMulti && Curl().error.empty()) mMulti = Curl().curl_multi_init();
    if (!mMulti) {
        request->Fail("the HTTP client is not available" +
                      (Curl().error.empty() ? std::string(" (curl_multi_init failed)") : " (" + Curl().error + ")"));
        return request;
    }
    CURL* easy = Curl().curl_easy_init();
    if (!easy) {
        request->Fail("cannot create a transfer for " + url);
        return request;
    }
    request->mEasy = easy;
    request->mErrorBuffer = std::make_unique<char[]>(CURL_ERROR_SIZE);
    request->mErrorBuffer[0] = '\0';

    HttpRequest* raw = request.get();
    bool ok = Curl().curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK;
    Curl().curl_easy_setopt(easy, CURLOPT_PRIVATE, raw);
    Curl().curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, raw->mErrorBuffer.get());
    Curl().curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequest::OnWrite);
    Curl().curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
    Curl().curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequest::OnHeader);
    Curl().curl_easy_setopt(easy, CURLOPT_HEADERDATA, raw);
    Curl().curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    Curl().curl_easy_setopt(easy, CURLOPT_USERAGENT, USER_AGENT);
    Curl().curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_BYTES);
    ok = ok && Curl().curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, PROTOCOLS) == CURLE_OK;
    ok = ok && Curl().curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, REDIRECT_PROTOCOLS) == CURLE_OK;
    Curl().curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().curl_easy_setopt(easy, CURLOPT_MAXREDIRS, mOptions.maxRedirects);
    ok = ok && Curl().curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && Curl().curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    Curl().curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(mOptions.connectTimeout));
    Curl().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, std::max(0L, mOptions.lowSpeedBytes));
    Curl().curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max(0L, mOptions.lowSpeedSeconds));
    if (postFields) {
        Curl().curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postFields->size()));
        ok = ok && Curl().curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, postFields->c_str()) == CURLE_OK;
    }
    if (!ok) {
        request->Fail("cannot set up the transfer for " + url);
        return request;
    }
    if (Curl().curl_multi_add_handle(static_cast<CURLM*>(mMulti), easy) != CURLM_OK) {
        request->Fail("cannot start the transfer for " + url);
        return request;
    }
    mActive.insert(raw);
    return request;
}

void HttpClient::Detach(HttpRequest* request) {
    if (mActive.erase(request) && mMulti)
        Curl().curl_multi_remove_handle(static_cast<CURLM*>(mMulti), static_cast<CURL*>(request->mEasy));
}

void HttpClient::Poll() {
    if (!mMulti || mActive.empty()) return;
    auto* multi = static_cast<CURLM*>(mMulti);
    int running = 0;
    CURLMcode code = Curl().curl_multi_perform(multi, &running);
    if (code != CURLM_OK) Log::Error(std::string("HttpClient: ") + Curl().curl_multi_strerror(code));
    int left = 0;
    while (CURLMsg* message = Curl().curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;  // read before the handle is removed
        char* owner = nullptr;
        Curl().curl_easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
        auto* request = reinterpret_cast<HttpRequest*>(owner);
        if (request && mActive.count(request)) request->Finish(static_cast<int>(result));
    }
}

bool HttpClient::PumpBetweenFrames(double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    const std::size_t before = mActive.size();
    while (!mActive.empty()) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        WaitForActivity(left);
        Poll();
        if (mActive.size() < before) return true;
    }
    return before > 0;
}

bool HttpClient::WaitForActivity(double seconds) {
    if (!mMulti || mActive.empty()) return false;
    int ready = 0;
    const long ms = std::min(Milliseconds(seconds), 60L * 1000);
    Curl().curl_multi_poll(static_cast<CURLM*>(mMulti), nullptr, 0, static_cast<int>(ms), &ready);
    return ready > 0;
}

}  // namespace hearth::engine
