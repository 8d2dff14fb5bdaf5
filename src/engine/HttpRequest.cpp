#include "engine/HttpRequest.h"

#include "engine/CurlLibrary.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <system_error>

#include "engine/HttpClient.h"
#include "engine/StreamDigest.h"

namespace hearth::engine {
namespace {

std::string TrimLine(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

HttpRequest::HttpRequest(Key, HttpClient* client, Kind kind, std::string url, std::string filePath)
    : mClient(client), mKind(kind), mUrl(std::move(url)), mFilePath(std::move(filePath)) {}

HttpRequest::~HttpRequest() {
    if (mDone) return;
    // The last holder let go mid-transfer (a stopped task, say): cancel, free, leave no half file.
    CloseFile(false);
    Release();
}

void HttpRequest::Abort() {
    if (mDone) return;
    CloseFile(false);
    Release();
    mError = "Request aborted";
    mDone = true;
}

HttpRequest::Awaiter HttpRequest::Wait() {
    std::shared_ptr<HttpRequest> self = shared_from_this();
    return Awaiter{self, WaitUntil([self] { return self->IsDone(); })};
}

std::size_t HttpRequest::OnWrite(char* data, std::size_t size, std::size_t count, void* userdata) {
    auto* request = static_cast<HttpRequest*>(userdata);
    const std::size_t bytes = size * count;
    if (bytes > request->mMaxBytes - request->mBytesReceived) {
        request->mWriteError = request->TooLongText();
        return 0;  // curl ends the transfer with a write error
    }
    if (request->mKind != Kind::Download) {
        request->mBody.append(data, bytes);
        request->mBytesReceived += bytes;
        return bytes;
    }
    long status = 0;
    Curl().curl_easy_getinfo(static_cast<CURL*>(request->mEasy), CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) return bytes;                        // an error page must never become the file's content
    if (!request->mFile && !request->OpenFile()) return 0;  // curl ends with a write error
    if (std::fwrite(data, 1, bytes, request->mFile) != bytes) {
        request->mWriteError = "cannot write " + request->mFilePath + ": " + std::strerror(errno);
        return 0;
    }
    if (request->mDigest) request->mDigest->Update(data, bytes);
    request->mBytesReceived += bytes;
    return bytes;
}

std::size_t HttpRequest::OnHeader(char* data, std::size_t size, std::size_t count, void* userdata) {
    auto* request = static_cast<HttpRequest*>(userdata);
    const std::size_t bytes = size * count;
    // Every response (redirects, 100 Continue) starts with its status line; the last one counts.
    if (bytes > 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        request->mStatusLine = TrimLine(std::string(data, bytes));
        request->mContentLength = -1;
    }
    if (bytes > 15 && strncasecmp(data, "content-length:", 15) == 0) {
        long status = 0;
        Curl().curl_easy_getinfo(static_cast<CURL*>(request->mEasy), CURLINFO_RESPONSE_CODE, &status);
        const std::string value(data + 15, bytes - 15);
        char* end = nullptr;
        const unsigned long long announced = std::strtoull(value.c_str(), &end, 10);
        if (end != value.c_str() && announced <= static_cast<unsigned long long>(INT64_MAX))
            request->mContentLength = static_cast<std::int64_t>(announced);
        // A body announced longer than the limit is refused before any of it arrives.
        if (request->mMaxBytes != UINT64_MAX && status < 300 && end != value.c_str() &&
            announced > request->mMaxBytes) {
            request->mWriteError = request->TooLongText();
            return 0;
        }
    }
    return bytes;
}

std::string HttpRequest::TooLongText() const {
    return "the body is longer than " + std::to_string(mMaxBytes) + " bytes";
}

bool HttpRequest::OpenFile() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path parent = fs::path(mFilePath).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    mFile = std::fopen(mFilePath.c_str(), "wb");
    if (!mFile) {
        mWriteError = "cannot open " + mFilePath + ": " + std::strerror(errno);
        return false;
    }
    mFileCreated = true;
    return true;
}

bool HttpRequest::CloseFile(bool keep) {
    bool ok = true;
    if (mFile) {
        ok = std::fclose(mFile) == 0;
        if (!ok && mWriteError.empty()) mWriteError = "cannot write " + mFilePath + ": " + std::strerror(errno);
        mFile = nullptr;
    }
    if ((!keep || !ok) && mFileCreated) {
        std::error_code ec;
        std::filesystem::remove(mFilePath, ec);
        mFileCreated = false;
    }
    return ok;
}

void HttpRequest::Finish(int result) {
    auto* easy = static_cast<CURL*>(mEasy);
    const auto code = static_cast<CURLcode>(result);
    long status = 0;
    if (easy) Curl().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    mStatus = status;

    std::string error;
    if (code != CURLE_OK) {
        if ((code == CURLE_WRITE_ERROR || code == CURLE_RECV_ERROR) && !mWriteError.empty())
            error = mWriteError;
        else if (mErrorBuffer && mErrorBuffer[0] != '\0')
            error = TrimLine(mErrorBuffer.get());
        else
            error = Curl().curl_easy_strerror(code);
        mNotFound = code == CURLE_FILE_COULDNT_READ_FILE || code == CURLE_REMOTE_FILE_NOT_FOUND;
    } else if (status >= 400) {
        error = mStatusLine.empty() ? "HTTP error " + std::to_string(status) : mStatusLine;
        mNotFound = status == 404 || status == 410;
    }

    if (mKind == Kind::Download) {
        // An empty body still makes an (empty) file.
        if (error.empty() && !mFile && !OpenFile()) error = mWriteError;
        if (!CloseFile(error.empty()) && error.empty()) error = mWriteError;
        if (mDigest) {
            // The hashing thread finishes on its own; Md5 collects the result.
            if (error.empty())
                mDigest->Close();
            else
                mDigest.reset();
        }
    }
    Release();
    mError = std::move(error);
    mDone = true;
}

const std::string& HttpRequest::Md5() {
    if (mDigest && mDone) {
        mMd5 = mDigest->Finish();
        mDigest.reset();
    }
    return mMd5;
}

bool HttpRequest::IsMd5Ready() const { return !mDigest || (mDone && mDigest->IsReady()); }

void HttpRequest::Fail(std::string error) {
    CloseFile(false);
    mDigest.reset();
    Release();
    mError = error.empty() ? "request failed" : std::move(error);
    mDone = true;
}

void HttpRequest::Release() {
    if (!mEasy) return;
    if (mClient) mClient->Detach(this);
    Curl().curl_easy_cleanup(static_cast<CURL*>(mEasy));
    mEasy = nullptr;
}

}  // namespace hearth::engine
