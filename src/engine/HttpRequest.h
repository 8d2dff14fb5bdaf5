#pragma once
// One HTTP (or file://) request of the engine's HTTP client: GET to memory, GET written straight
// to a file, or a URL-encoded form POST. Made by HttpClient, which moves it forward once a frame;
// everything here is read on the main thread, and the values change only inside
// HttpClient::Poll, so a frame sees one consistent state.
//
// Ownership: the caller holds the request through a shared_ptr; the client keeps only a raw
// pointer while the transfer runs. When the last holder lets go of an unfinished request (a task
// that is stopped, say), the transfer is cancelled and its curl handle removed and freed, and a
// partly written file is deleted.
//
// A request with a byte limit fails as soon as the response announces a longer body
// (Content-Length) or its bytes pass the limit: "the body is longer than N bytes".
//
// A request fails on a network error (refused, dropped, truncated, stalled, certificate
// refused, file missing, ...) and on an error status (>= 400). The client logs nothing per
// request: the owner knows what the request was for and logs that.
//
// Download to a file: the file is created (with its folders) only when the first byte of a
// successful response arrives, so an error status, a refused connection or a cancelled request
// leaves whatever was at the path untouched. Once written to, the file is closed when the request
// ends; if the request then fails, the partial file is deleted. A body of an error status is
// never written. Callers that must keep an older copy until the new one is checked pass a
// temporary path and move it into place themselves.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/Task.h"

namespace hearth::engine {

class HttpClient;
class StreamDigest;

class HttpRequest : public std::enable_shared_from_this<HttpRequest> {
    struct Key {};  // only the client makes requests

public:
    enum class Kind { Get, Download, PostForm };

    HttpRequest(Key, HttpClient* client, Kind kind, std::string url, std::string filePath);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    const std::string& Url() const { return mUrl; }
    Kind GetKind() const { return mKind; }
    // The target file of a download; empty for the other kinds.
    const std::string& FilePath() const { return mFilePath; }

    bool IsDone() const { return mDone; }
    // Done with no network error and a status below 400 (file:// requests have status 0).
    bool IsSucceeded() const { return mDone && mError.empty(); }
    // The response status so far (0 before a response, and for file://).
    long Status() const { return mStatus; }
    // Why it failed: curl's message for network errors, the status line for error statuses,
    // "Request aborted" after Abort. Empty unless it failed.
    const std::string& Error() const { return mError; }
    // Failed because the resource does not exist: status 404 or 410, or a missing file://.
    bool IsNotFound() const { return mNotFound; }

    // Body bytes received so far, in bytes: for a download, the bytes written to the file. Read
    // it every frame for progress; after success it is the file's size.
    std::uint64_t BytesReceived() const { return mBytesReceived; }
    // The body's length as the response announces it (Content-Length), in bytes; -1 before the
    // headers and when the response gives none (a chunked body, file://).
    std::int64_t ContentLength() const { return mContentLength; }
    // The body of a GET or POST (also of an error status, which servers use for details).
    const std::string& Body() const { return mBody; }
    // A download asked to check its bytes (HttpClient::Download with DownloadCheck::Md5): the MD5
    // of the file written, 32 lower-case hex digits, once it succeeded; empty otherwise. The
    // request is done when its transfer ends, while the last bytes may still be being hashed:
    // Md5 then waits for them (IsMd5Ready says whether it would).
    const std::string& Md5();
    bool IsMd5Ready() const;
    std::string TakeBody() { return std::move(mBody); }

    // Cancels an unfinished request: it ends failed with "Request aborted" and its partial file
    // is deleted. Nothing once it is done.
    void Abort();

    // `co_await request->Wait()` in a task resumes once the request is done (at once if it is
    // done already). The wait holds the request alive; stopping the task releases it.
    struct Awaiter {
        std::shared_ptr<HttpRequest> request;
        TaskAwaiter inner;
        bool await_ready() const noexcept { return request->IsDone(); }
        void await_suspend(Task::Handle h) { inner.await_suspend(h); }
        void await_resume() const noexcept {}
    };
    Awaiter Wait();

private:
    friend class HttpClient;

    // curl callbacks (userdata is the request).
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* userdata);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* userdata);

    bool OpenFile();
    std::string TooLongText() const;
    // Called by the client when curl reports the transfer finished (result is a CURLcode).
    void Finish(int result);
    // Ends the request with `error` before or without a transfer.
    void Fail(std::string error);
    // Closes the file and, when `keep` is false or closing fails, deletes what this request
    // wrote. False when closing (flushing) failed.
    bool CloseFile(bool keep);
    // Takes the curl handle out of the client and frees it.
    void Release();

    HttpClient* mClient;
    const Kind mKind;
    const std::string mUrl;
    const std::string mFilePath;
    void* mEasy = nullptr;                 // CURL*, owned while the transfer runs
    std::unique_ptr<char[]> mErrorBuffer;  // curl's CURLOPT_ERRORBUFFER
    std::FILE* mFile = nullptr;
    bool mFileCreated = false;  // this request created or truncated mFilePath
    std::string mWriteError;    // why the file could not be written
    std::string mStatusLine;    // of the last response
    bool mDone = false;
    bool mNotFound = false;
    long mStatus = 0;
    std::string mError;
    std::string mBody;
    std::unique_ptr<StreamDigest> mDigest;  // hashes a download's bytes as they are written
    std::string mMd5;
    std::uint64_t mBytesReceived = 0;
    std::uint64_t mMaxBytes = UINT64_MAX;  // a longer body fails the request
    std::int64_t mContentLength = -1;      // of the last response
};

}  // namespace hearth::engine
